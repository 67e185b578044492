/*
 * Tests the shared text, date, rounding and number routines against fixed cases. Most suites are
 * parameterised: each case pairs an input with the expected output and runs through one TEST_P.
 * Refusals are checked by catching Error and comparing its text, and ADD_FAILURE reports any input
 * that did not raise. The rounding suite runs each case once under a comma and once under a point
 * as decimal separator, so its results must not depend on the regional setting.
 */
#include "core/Routines.h"

#include "core/RegionalSettings.h"
#include "core/base/Error.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace siops {
namespace {

using TextCase = std::pair<QString, QString>;

class ExtractDigits : public testing::TestWithParam<TextCase> {};

TEST_P(ExtractDigits, KeepsOnlyAsciiDigits)
{
    EXPECT_EQ(EXTRAI_NUMEROS(GetParam().first), GetParam().second);
}

// The last case mixes a fullwidth two and an Arabic-Indic three with ASCII digits, and only "1"
// and "4" survive, so other Unicode digits are dropped.
INSTANTIATE_TEST_SUITE_P(Texts, ExtractDigits,
                         testing::Values(TextCase{"2.3.4 beta", "234"}, TextCase{"", ""},
                                         TextCase{"versão", ""},
                                         TextCase{QStringLiteral("1２٣4"), "14"}));

// The width is only a minimum: longer text is never cut, a zero or negative width returns the text
// as it is, and empty text becomes all zeros.
TEST(CompleteZeros, PadsToTheWidthWithoutCutting)
{
    EXPECT_EQ(COMPLETA_ZEROS("3", 2), "03");
    EXPECT_EQ(COMPLETA_ZEROS("12", 2), "12");
    EXPECT_EQ(COMPLETA_ZEROS("123", 2), "123");
    EXPECT_EQ(COMPLETA_ZEROS("", 2), "00");
    EXPECT_EQ(COMPLETA_ZEROS("7", 0), "7");
    EXPECT_EQ(COMPLETA_ZEROS("7", -3), "7");
}

class SiopsCode : public testing::TestWithParam<TextCase> {};

TEST_P(SiopsCode, CutsByPositionIntoSevenPieces)
{
    EXPECT_EQ(FORMATA_CODIGO_SIOPS(GetParam().first), GetParam().second);
}

// The cut is by character position: three single characters, then four pairs, joined by six dots.
// Characters past the eleventh are dropped, short input leaves empty pieces, and input dots count
// as ordinary characters: "4.1.1." splits into 4, ., 1, .1, ., empty, empty, which gives
// "4...1..1....".
INSTANTIATE_TEST_SUITE_P(Codes, SiopsCode,
                         testing::Values(TextCase{"12345678901", "1.2.3.45.67.89.01"},
                                         TextCase{"1234567890123", "1.2.3.45.67.89.01"},
                                         TextCase{"4111", "4.1.1.1..."},
                                         TextCase{"1234567890", "1.2.3.45.67.89.0"},
                                         TextCase{"", "......"},
                                         TextCase{"4.1.1.", "4...1..1...."}));

struct MonthCase {
    quint16 month;
    quint16 year;
    quint16 lastDay;
};

class LastDayOfMonth : public testing::TestWithParam<MonthCase> {};

TEST_P(LastDayOfMonth, IsTheDayBeforeTheNextFirst)
{
    EXPECT_EQ(ULTIMO_DIA_MES(GetParam().month, GetParam().year), GetParam().lastDay);
}

// Leap years follow the Gregorian rules, so 2000 is a leap year and 1900 is not. Months 0 and 13
// are accepted and give 31. November 9999 still works because its next first, 1 December 9999, is
// a date.
INSTANTIATE_TEST_SUITE_P(
    Months, LastDayOfMonth,
    testing::Values(MonthCase{2, 2012, 29}, MonthCase{2, 2013, 28}, MonthCase{2, 2000, 29},
                    MonthCase{2, 1900, 28}, MonthCase{4, 2014, 30}, MonthCase{6, 1, 30},
                    MonthCase{12, 2013, 31}, MonthCase{13, 2013, 31}, MonthCase{0, 2013, 31},
                    MonthCase{11, 9999, 30}));

// Year 0, and December 9999, whose next first would fall in year 10000, both raise the same Error
// text.
TEST(LastDayOfMonth, RaisesWhenTheNextFirstIsNoDate)
{
    for (const auto& [month, year] : {std::pair<quint16, quint16>{5, 0}, {12, 9999}}) {
        try {
            ULTIMO_DIA_MES(month, year);
            ADD_FAILURE() << month << "/" << year;
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), QStringLiteral("Argumento inválido para codificação de data"));
        }
    }
}

struct RoundCase {
    double value;
    double expected;
};

class RoundAmount : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundAmount, RoundsHalfAwayFromZeroOnTheDecimalDigits)
{
    // Each separator is installed only for one loop pass by ScopedRegionalSettings. A negative
    // value that rounds to zero must come out as positive zero.
    for (const char* separator : {",", "."}) {
        RegionalSettings settings;
        settings.decimalSeparator = QString::fromLatin1(separator);
        const ScopedRegionalSettings scoped(settings);
        const double rounded = ARREDONDA_VALOR(GetParam().value, 2);
        EXPECT_EQ(rounded, GetParam().expected) << GetParam().value << " with " << separator;
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0) << "zero is positive";
    }
}

INSTANTIATE_TEST_SUITE_P(
    TwoDecimals, RoundAmount,
    testing::Values(RoundCase{0.125, 0.13}, RoundCase{-0.125, -0.13}, RoundCase{2.675, 2.67},
                    RoundCase{1.005, 1.00}, RoundCase{0.005, 0.01}, RoundCase{4567.891, 4567.89},
                    RoundCase{-0.004, 0.0}, RoundCase{-0.0, 0.0}, RoundCase{0.0049, 0.0},
                    RoundCase{0.00001, 0.0}, RoundCase{9.995, 9.99}, RoundCase{99.996, 100.0},
                    RoundCase{1234567890.125, 1234567890.13},
                    // Integer parts of 16 digits leave nothing to drop at the second decimal.
                    RoundCase{1e16 + 2, 1e16 + 2}, RoundCase{1e300, 1e300}));

// With zero decimals, 2.5 gives 3 and -2.5 gives -3, away from zero.
TEST(RoundAmount, OtherDecimalCounts)
{
    EXPECT_EQ(ARREDONDA_VALOR(2.5, 0), 3.0);
    EXPECT_EQ(ARREDONDA_VALOR(-2.5, 0), -3.0);
    EXPECT_EQ(ARREDONDA_VALOR(0.4, 0), 0.0);
    EXPECT_EQ(ARREDONDA_VALOR(1.23456, 4), 1.2346);
}

// One text with its expected readings. The text "0" is the one case where a zero whole is a result
// rather than a refusal, which the check in the test spells out.
struct NumberCase {
    QString text;
    int whole;    // 0: refused
    bool year;
};

class WholeNumber : public testing::TestWithParam<NumberCase> {};

// Years beyond 1 to 9999 are refused with the same words as text that is no number, and the
// extremes of an int are never taken for a year one could count back from.
TEST_P(WholeNumber, ReadsDigitsWithASignAndYearsFromOneTo9999)
{
    const NumberCase& c = GetParam();
    const QString refused = QStringLiteral("'%1' não é um valor inteiro válido").arg(c.text);
    // Turns either the reader's number or its Error message into text, so that success and refusal
    // are compared by the same EXPECT_EQ.
    const auto failureOf = [&](int (*read)(const QString&)) {
        try {
            return QString::number(read(c.text));
        } catch (const Error& error) {
            return error.text();
        }
    };
    EXPECT_EQ(failureOf(wholeNumber), c.whole != 0 || c.text == u"0" ? QString::number(c.whole) : refused);
    EXPECT_EQ(failureOf(yearNumber), c.year ? QString::number(c.whole) : refused);
}

// A leading plus sign and leading zeros are accepted. A leading space, a letter, a decimal point,
// a lone sign and one past the int maximum are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumber,
    testing::Values(NumberCase{"2014", 2014, true}, NumberCase{"+2014", 2014, true}, NumberCase{"0001", 1, true},
                    NumberCase{"9999", 9999, true}, NumberCase{"0", 0, false}, NumberCase{"10000", 10000, false},
                    NumberCase{"-1", -1, false}, NumberCase{"-2147483648", -2147483647 - 1, false},
                    NumberCase{"2147483647", 2147483647, false}, NumberCase{"2147483648", 0, false},
                    NumberCase{"", 0, false}, NumberCase{" 2014", 0, false}, NumberCase{"20l4", 0, false},
                    NumberCase{"2014.0", 0, false}, NumberCase{"+", 0, false}));

// A number too large for an int is still a whole number; beyond 64 bits it stays beyond every
// 32-bit code.
TEST(WholeNumber64, ReadsAnyLengthOfDigitsAndRefusesTheRest)
{
    // Digits past the qint64 range clamp to its maximum or minimum instead of being refused.
    EXPECT_EQ(wholeNumber64(QStringLiteral("99999999999")), Q_INT64_C(99999999999));
    EXPECT_EQ(wholeNumber64(QStringLiteral("-2")), -2);
    EXPECT_EQ(wholeNumber64(QStringLiteral("+99999999999999999999")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(wholeNumber64(QStringLiteral("-99999999999999999999")), std::numeric_limits<qint64>::min());
    // Spaces, trailing words, a lone sign and exponent notation are each refused with a message
    // that quotes the text.
    for (const char* text : {"", " 2", "2 OR 1=1", "-", "1e3"}) {
        try {
            wholeNumber64(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), QStringLiteral("'%1' não é um valor inteiro válido").arg(QLatin1String(text)));
        }
    }
}

TEST(SystemVersion, IsTheBuildsFourNumbers)
{
    EXPECT_EQ(RETORNA_VERSAO_SISTEMA(), QStringLiteral("8.1.0.0"));
}

} // namespace
} // namespace siops
