#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace siops {

// The workstation's regional settings as the program uses them: the separators of amounts in
// the collector import files and the day/month/year format of the status list and of the
// generation periods. They come from the process locale (a Brazilian installation writes
// 1.234,50 and 31/12/2014), except where no regional settings were chosen at all (the C or
// POSIX locale of a bare session or a fresh server): the product family runs in Brazil, so
// Brazil's settings stand there. Tests and the generation windows replace them for the whole
// process.
struct RegionalSettings {
    QString decimalSeparator = QStringLiteral(",");
    QString thousandSeparator = QStringLiteral(".");
    QString dateSeparator = QStringLiteral("/");
    // In the notation of the product family's run-time library: "d"/"dd" day, "m"/"mm" month,
    // "yy"/"yyyy" year, "/" the date separator; any other character stands for itself.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");

    // The settings of a locale, its short date format turned to the notation above.
    static RegionalSettings fromLocale(const QLocale& locale);

    // The settings of the locales chosen for numbers and for dates: the separators of amounts
    // from the first, the date separator and format from the second, Brazil's in place of
    // either that is the C locale.
    static RegionalSettings fromLocales(const QLocale& numbers, const QLocale& dates);

    // The settings in force: those of the process locale (fromLocales over its numeric and
    // time categories) until something replaces them.
    static const RegionalSettings& current();
    static void setCurrent(const RegionalSettings& settings);

    // The generation windows set "dd/mm/yyyy" for the rest of the process, keeping the
    // separators.
    static void setShortDateFormat(const QString& format);

    // The date in the short date format.
    QString formatShortDate(const QDate& date) const;

    // A text written in the short date format (day, month and year in its order, separated by
    // the date separator) as a date; raises siops::Error "'<text>' não é uma data válida"
    // otherwise.
    QDate parseShortDate(const QString& text) const;
};

// Puts other regional settings in force for one scope (a test) and restores the previous ones.
class ScopedRegionalSettings {
public:
    explicit ScopedRegionalSettings(const RegionalSettings& settings);
    ~ScopedRegionalSettings();
    ScopedRegionalSettings(const ScopedRegionalSettings&) = delete;
    ScopedRegionalSettings& operator=(const ScopedRegionalSettings&) = delete;

private:
    RegionalSettings previous_;
};

} // namespace siops
