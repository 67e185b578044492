#include "core/Routines.h"

#include "core/base/Error.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace siops {
namespace {

// The number one unit larger in its last digit: "129" gives "130", "99" gives "100".
std::string incremented(std::string digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return '1' + digits;
}

} // namespace

QString EXTRAI_NUMEROS(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

QString COMPLETA_ZEROS(const QString& text, int width)
{
    const qsizetype missing = width - text.size();
    return missing > 0 ? QString(missing, u'0') + text : text;
}

QString FORMATA_CODIGO_SIOPS(const QString& code)
{
    static constexpr struct {
        qsizetype from;
        qsizetype length;
    } kPieces[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {7, 2}, {9, 2}};
    QStringList pieces;
    for (const auto& piece : kPieces)
        pieces << code.mid(piece.from, piece.length);
    return pieces.join(u'.');
}

quint16 ULTIMO_DIA_MES(quint16 month, quint16 year)
{
    int nextMonth = month + 1;
    int nextYear = year;
    if (nextMonth > 12) {
        nextMonth = 1;
        ++nextYear;
    }
    if (nextYear < 1 || nextYear > 9999)
        throw Error(QStringLiteral("Argumento inválido para codificação de data"));
    return static_cast<quint16>(QDate(nextYear, nextMonth, 1).addDays(-1).day());
}

// Written as fixed-point text with 18 significant digits and read back: the digits are the
// amount's decimal expansion to 18 significant digits, and the first dropped digit decides.
// Rounding those digits rather than the binary value is why 2.675 (stored just below) gives
// 2.67 while 0.125 (stored exactly) gives 0.13.
double ARREDONDA_VALOR(double value, int decimals)
{
    constexpr int kSignificant = 18;
    if (value == 0)
        return 0.0;
    if (!std::isfinite(value))
        return value;
    decimals = std::clamp(decimals, 0, kSignificant);

    char expansion[48];
    std::snprintf(expansion, sizeof expansion, "%.*e", kSignificant - 1, std::fabs(value));
    const std::string digits = std::string(1, expansion[0]) + std::string(expansion + 2, 17);
    const int exponent = std::atoi(std::strchr(expansion, 'e') + 1);

    // Digits up to the requested decimal, counted from the first significant one.
    const int kept = exponent + 1 + decimals;
    if (exponent + 1 > kSignificant || kept >= kSignificant)
        return value; // nothing is dropped: the 18 digits read back as the value itself
    if (kept < 0)
        return 0.0;
    std::string rounded = digits.substr(0, static_cast<std::size_t>(kept));
    if (digits[static_cast<std::size_t>(kept)] >= '5')
        rounded = incremented(rounded);
    if (rounded.empty())
        return 0.0;
    const std::string text = rounded + 'e' + std::to_string(exponent + 1 - kept);
    const double magnitude = std::strtod(text.c_str(), nullptr);
    return magnitude == 0 ? 0.0 : std::copysign(magnitude, value);
}

namespace {

[[noreturn]] void notWholeNumber(const QString& text)
{
    throw Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
}

} // namespace

namespace {

// Decimal digits with an optional sign, nothing more.
bool wholeNumberText(const QString& text)
{
    const QStringView digits = QStringView(text).sliced(text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0);
    bool ok = !digits.isEmpty();
    for (const QChar c : digits)
        ok = ok && c >= u'0' && c <= u'9';
    return ok;
}

} // namespace

int wholeNumber(const QString& text)
{
    bool ok = wholeNumberText(text);
    const int value = ok ? text.toInt(&ok) : 0;
    if (!ok)
        notWholeNumber(text);
    return value;
}

qint64 wholeNumber64(const QString& text)
{
    if (!wholeNumberText(text))
        notWholeNumber(text);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    return text.startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

int yearNumber(const QString& text)
{
    const int year = wholeNumber(text);
    if (year < 1 || year > 9999)
        notWholeNumber(text);
    return year;
}

QString RETORNA_VERSAO_SISTEMA()
{
    const QStringList parts = QStringLiteral(SIOPS_VERSION).split(u'.');
    QStringList numbers;
    for (qsizetype i = 0; i < 4; ++i)
        numbers << QString::number(i < parts.size() ? parts[i].toUShort() : 0);
    return numbers.join(u'.');
}

} // namespace siops
