/*
 * Checks that RegionalSettings takes separators and a short date format either from one locale or
 * from separate number and date locales, putting Brazil's in place of the C locale. It also checks
 * that dates are formatted and parsed with those settings. The short date format uses "/" as a
 * placeholder for the date separator, so de_DE gives dd/mm/yy with "." between the parts. The
 * settings of the whole process are checked through ScopedRegionalSettings and current().
 */
#include "core/RegionalSettings.h"

#include "core/base/Error.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

// expected lists the decimal separator, the thousand separator, the date separator and the short
// date format in that order, as the brace rows fill them. Only these four fields are compared.
struct LocaleCase {
    const char* locale;
    RegionalSettings expected;
};

class LocaleSettings : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleSettings, TakesSeparatorsAndShortDateFormat)
{
    const RegionalSettings settings =
        RegionalSettings::fromLocale(QLocale(QString::fromLatin1(GetParam().locale)));
    EXPECT_EQ(settings.decimalSeparator, GetParam().expected.decimalSeparator);
    EXPECT_EQ(settings.thousandSeparator, GetParam().expected.thousandSeparator);
    EXPECT_EQ(settings.dateSeparator, GetParam().expected.dateSeparator);
    EXPECT_EQ(settings.shortDateFormat, GetParam().expected.shortDateFormat);
}

// The format keeps days and months unpadded where the locale does, so en_US gives m/d/yy and pt_BR
// gives dd/mm/yyyy.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleSettings,
                         testing::Values(LocaleCase{"pt_BR", {",", ".", "/", "dd/mm/yyyy"}},
                                         LocaleCase{"en_US", {".", ",", "/", "m/d/yy"}},
                                         LocaleCase{"de_DE", {",", ".", ".", "dd/mm/yy"}}));

struct LocalesCase {
    const char* numbers;
    const char* dates;
    RegionalSettings expected;
};

class ChosenLocales : public testing::TestWithParam<LocalesCase> {};

// Where no regional settings were chosen (the C locale of a bare session) Brazil's stand; a
// locale chosen for numbers or for dates is followed, each for its own part.
TEST_P(ChosenLocales, FollowEachNamedLocaleAndPutBrazilsInPlaceOfTheCLocale)
{
    const RegionalSettings settings = RegionalSettings::fromLocales(QLocale(QString::fromLatin1(GetParam().numbers)),
                                                                    QLocale(QString::fromLatin1(GetParam().dates)));
    EXPECT_EQ(settings.decimalSeparator, GetParam().expected.decimalSeparator);
    EXPECT_EQ(settings.thousandSeparator, GetParam().expected.thousandSeparator);
    EXPECT_EQ(settings.dateSeparator, GetParam().expected.dateSeparator);
    EXPECT_EQ(settings.shortDateFormat, GetParam().expected.shortDateFormat);
}

// POSIX and C.UTF-8 count as the C locale as well. In the en_US and C row only the numbers follow
// en_US, and the dates fall back to Brazil's dd/mm/yyyy with "/".
INSTANTIATE_TEST_SUITE_P(Locales, ChosenLocales,
                         testing::Values(LocalesCase{"C", "C", {",", ".", "/", "dd/mm/yyyy"}},
                                         LocalesCase{"POSIX", "C.UTF-8", {",", ".", "/", "dd/mm/yyyy"}},
                                         LocalesCase{"en_US", "C", {".", ",", "/", "dd/mm/yyyy"}},
                                         LocalesCase{"C", "de_DE", {",", ".", ".", "dd/mm/yy"}},
                                         LocalesCase{"en_US", "en_US", {".", ",", "/", "m/d/yy"}}));

// Default settings with only the date separator and the short date format replaced, which is
// enough for formatting and parsing dates.
RegionalSettings withDates(const char* separator, const char* format)
{
    RegionalSettings settings;
    settings.dateSeparator = QString::fromLatin1(separator);
    settings.shortDateFormat = QString::fromLatin1(format);
    return settings;
}

TEST(ShortDate, FormatsWithTheDateSeparator)
{
    // For 5 March 2014, dd and mm pad to 05 and 03, while m and d do not (3/5) and yy keeps the
    // last two digits (14). Each "/" of the format becomes the separator, and quoted text is
    // copied along with its quotes.
    const QDate date(2014, 3, 5);
    EXPECT_EQ(withDates("/", "dd/mm/yyyy").formatShortDate(date), "05/03/2014");
    EXPECT_EQ(withDates("-", "dd/mm/yyyy").formatShortDate(date), "05-03-2014");
    EXPECT_EQ(withDates("/", "m/d/yy").formatShortDate(date), "3/5/14");
    EXPECT_EQ(withDates(".", "yyyy/mm/dd 'x'").formatShortDate(date), "2014.03.05 'x'");
}

// The parts are read in the order the format puts them, so m/d/yy takes 12 as the month. A
// four-digit year is accepted even where the format has yy.
TEST(ShortDate, ParsesInTheFormatsOrder)
{
    EXPECT_EQ(withDates("/", "dd/mm/yyyy").parseShortDate("31/12/2014"), QDate(2014, 12, 31));
    EXPECT_EQ(withDates("/", "m/d/yy").parseShortDate("12/31/2014"), QDate(2014, 12, 31));
    EXPECT_EQ(withDates(".", "dd/mm/yyyy").parseShortDate("01.01.2013"), QDate(2013, 1, 1));
}

TEST(ShortDate, RaisesForTextThatIsNoDate)
{
    // A system date separator other than "/" refuses the "/"-separated period texts.
    for (const auto& [settings, text] :
         {std::pair{withDates("-", "dd/mm/yyyy"), "31/12/2014"},
          std::pair{withDates("/", "dd/mm/yyyy"), "29/02/2013"},
          std::pair{withDates("/", "dd/mm/yyyy"), "01/01/"},
          std::pair{withDates("/", "dd/mm/yyyy"), "01/01/0"}}) {
        // 29/02/2013 fails because 2013 has no 29 February, and an empty year or a year of 0 fails
        // too. Each must throw an Error that quotes the text.
        try {
            settings.parseShortDate(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), QStringLiteral("'%1' não é uma data válida").arg(text));
        }
    }
}

TEST(CurrentSettings, ShortDateFormatChangesForTheProcessKeepingSeparators)
{
    // While scoped is alive, current() returns the given settings. setShortDateFormat then
    // replaces only the format, so 31 December 2014 prints as 31.12.2014 with the kept ".".
    const ScopedRegionalSettings scoped(withDates(".", "m/d/yy"));
    RegionalSettings::setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(RegionalSettings::current().dateSeparator, ".");
    EXPECT_EQ(RegionalSettings::current().formatShortDate(QDate(2014, 12, 31)), "31.12.2014");
}

} // namespace
} // namespace siops
