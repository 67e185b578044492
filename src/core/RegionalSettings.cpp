/*
 * Keeps one set of regional settings for the whole process, built from the locale environment
 * variables the first time current() is asked for and replaced by setCurrent, setShortDateFormat
 * or a ScopedRegionalSettings. fromLocale turns a Qt short date pattern into the d/m/y notation,
 * and formatShortDate and parseShortDate read that notation back with the date separator. Every
 * reader shares the same stored value, so a replacement is seen by all later calls.
 */
#include "core/RegionalSettings.h"

#include "core/base/Error.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace siops {
namespace {

// Empty until current() fills it from the environment or setCurrent stores a value; the
// function-local static is built on first use.
std::optional<RegionalSettings>& settingsInForce()
{
    static std::optional<RegionalSettings> settings;
    return settings;
}

// Counts the characters from `from` that match text[from] without regard to case: "ddMM" from 0
// gives 2. When from is inside the text, the count is at least 1.
qsizetype runLength(const QString& text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && text[end].toLower() == text[from].toLower())
        ++end;
    return end - from;
}

// Qt's date pattern ("dd/MM/yyyy", "M/d/yy", "dd.MM.yy") in the run-time library's notation:
// numeric day, month and year, every separator written as "/".
QString fromQtPattern(const QString& pattern)
{
    QString format;
    for (qsizetype i = 0; i < pattern.size();) {
        // "dd.MM.yy" gives "dd/mm/yy": a run of separators becomes a single "/", and letters other
        // than d, M and y are dropped.
        const qsizetype length = runLength(pattern, i);
        const QChar c = pattern[i];
        if (c == u'd')
            format += length == 1 ? QStringLiteral("d") : QStringLiteral("dd");
        else if (c == u'M')
            format += length == 1 ? QStringLiteral("m") : QStringLiteral("mm");
        else if (c == u'y')
            format += length <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (!c.isLetter() && !format.endsWith(u'/'))
            format += u'/';
        i += length;
    }
    // Trims separators left at either end when the pattern starts or ends with dropped text.
    while (format.startsWith(u'/'))
        format.remove(0, 1);
    while (format.endsWith(u'/'))
        format.chop(1);
    return format;
}

// "dd.MM.yy" gives "."; with no such character the separator is "/".
QString firstSeparator(const QString& pattern)
{
    for (const QChar c : pattern)
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return QString(c);
    return QStringLiteral("/");
}

// The locale the C library gives one category of the process: LC_ALL, else the category's own
// variable, else LANG, else the C locale. A name the locale tables do not know (POSIX,
// C.UTF-8) is the C locale there too.
QLocale categoryLocale(const char* category)
{
    // A variable that is set but empty is skipped, as the C library skips it.
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (!name.isEmpty())
            return QLocale(QString::fromLocal8Bit(name));
    }
    return QLocale::c();
}

// Length 1 writes no padding; otherwise the value is zero-padded to the width, so 5 with width 2
// gives "05".
QString number(int value, qsizetype length, int width)
{
    return length == 1 ? QString::number(value)
                       : QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

RegionalSettings RegionalSettings::fromLocale(const QLocale& locale)
{
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    return {locale.decimalPoint(), locale.groupSeparator(), firstSeparator(pattern),
            fromQtPattern(pattern)};
}

RegionalSettings RegionalSettings::fromLocales(const QLocale& numbers, const QLocale& dates)
{
    const RegionalSettings brazil = fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Only the language is checked, so any C-language locale counts as no choice.
    const RegionalSettings ofNumbers = numbers.language() == QLocale::C ? brazil : fromLocale(numbers);
    const RegionalSettings ofDates = dates.language() == QLocale::C ? brazil : fromLocale(dates);
    return {ofNumbers.decimalSeparator, ofNumbers.thousandSeparator, ofDates.dateSeparator, ofDates.shortDateFormat};
}

const RegionalSettings& RegionalSettings::current()
{
    // The environment is read once; later changes to it are not seen.
    if (!settingsInForce())
        settingsInForce() = fromLocales(categoryLocale("LC_NUMERIC"), categoryLocale("LC_TIME"));
    return *settingsInForce();
}

void RegionalSettings::setCurrent(const RegionalSettings& settings)
{
    settingsInForce() = settings;
}

void RegionalSettings::setShortDateFormat(const QString& format)
{
    // Copies the settings in force, which may first build them, so the separators stay as they
    // were.
    RegionalSettings settings = current();
    settings.shortDateFormat = format;
    setCurrent(settings);
}

QString RegionalSettings::formatShortDate(const QDate& date) const
{
    QString text;
    for (qsizetype i = 0; i < shortDateFormat.size();) {
        const QChar c = shortDateFormat[i].toLower();
        // "/" always counts as one character, so "//" writes the separator twice.
        const qsizetype length = c == u'/' ? 1 : runLength(shortDateFormat, i);
        if (c == u'd')
            text += number(date.day(), length, 2);
        else if (c == u'm')
            text += number(date.month(), length, 2);
        else if (c == u'y')
            text += length <= 2 ? number(date.year() % 100, 2, 2) : number(date.year(), 4, 4);
        else if (c == u'/')
            text += dateSeparator;
        else
            text += shortDateFormat.mid(i, length);
        i += length;
    }
    return text;
}

QDate RegionalSettings::parseShortDate(const QString& text) const
{
    // The order of day, month and year is the order of their first letters in the format.
    QString order;
    // "dd/mm/yyyy" gives "dmy"; a format that lacks a letter gives fewer than three, and then
    // every text is refused.
    for (const QChar c : shortDateFormat.toLower())
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
            order += c;
    const QStringList parts = text.split(dateSeparator);
    int day = 0;
    int month = 0;
    int year = 0;
    bool ok = order.size() == 3 && parts.size() == 3;
    for (qsizetype i = 0; ok && i < 3; ++i) {
        // A failed toInt clears ok, which also ends the loop.
        const int value = parts[i].trimmed().toInt(&ok);
        (order[i] == u'd' ? day : order[i] == u'm' ? month : year) = value;
    }
    // Dates run from year 1 to 9999, as the product family's databases hold them.
    const QDate date(year, month, day);
    // "31/02/2014" builds an invalid QDate and is refused here.
    if (!ok || !date.isValid() || year < 1 || year > 9999)
        throw Error(QStringLiteral("'%1' não é uma data válida").arg(text));
    return date;
}

// previous_ is taken before the new settings are stored, so nested scopes restore correctly only
// when they end in reverse order.
ScopedRegionalSettings::ScopedRegionalSettings(const RegionalSettings& settings)
    : previous_(RegionalSettings::current())
{
    RegionalSettings::setCurrent(settings);
}

ScopedRegionalSettings::~ScopedRegionalSettings()
{
    RegionalSettings::setCurrent(previous_);
}

} // namespace siops
