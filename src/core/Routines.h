#pragma once

#include <QString>
#include <QtGlobal>

namespace siops {

// Small text, number and date routines of the SIOPS file generation. Texts count UTF-16 code
// units; none of these keeps state.

// The characters "0" to "9" of the text, in order (the collector version "2.3.4 beta" gives
// "234" for the file-version code). Digits of other scripts are dropped.
QString EXTRAI_NUMEROS(const QString& text);

// The text with "0"s in front up to the width; a longer text is never cut.
QString COMPLETA_ZEROS(const QString& text, int width);

// A SIOPS code in dotted form: characters 1, 2, 3, 4-5, 6-7, 8-9 and 10-11 joined by ".", so
// 41112000000 becomes 4.1.1.12.00.00.00. A short code leaves its last pieces empty, but the
// result always has six full stops, as the collector reads the pieces by position.
QString FORMATA_CODIGO_SIOPS(const QString& code);

// The last day of the month (28 to 31): the day before the first of the next month, so months
// from 12 up and month 0 give 31. Raises siops::Error when that first day is no date (year 0,
// December of year 9999).
quint16 ULTIMO_DIA_MES(quint16 month, quint16 year);

// The amount rounded to the decimals (0 to 18; every caller passes 2), half away from zero on
// the amount's decimal expansion to 18 significant digits: 0.125 gives 0.13 and -0.125 gives
// -0.13, while 2.675, whose nearest double lies just below, gives 2.67. A zero result is +0.
double ARREDONDA_VALOR(double value, int decimals);

// A whole number written as the product family's settings write one: decimal digits with an
// optional sign, nothing more. Raises siops::Error "'x' não é um valor inteiro válido" for
// anything else, the empty text included, and for a number too large for an int.
int wholeNumber(const QString& text);

// A whole number written as wholeNumber reads one, of any length, in 64 bits: a number beyond
// them reads as the 64-bit number nearest to it, which no code the tables hold (32 bits) reaches.
// Raises the same error as wholeNumber for any other text.
qint64 wholeNumber64(const QString& text);

// A year as the settings and the databases hold it: a whole number from 1 to 9999. Any other
// text, a whole number outside those years included, raises the same error as wholeNumber, so a
// year one exercise back or ahead is always a year again.
int yearNumber(const QString& text);

// The executable's version as four dotted numbers without leading zeros ("8.1.0.0").
QString RETORNA_VERSAO_SISTEMA();

} // namespace siops
