#include "core/ProfileFile.h"

#include "core/Paths.h"
#include "core/base/Ansi.h"
#include "core/base/Error.h"

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <optional>
#include <utility>
#include <vector>

namespace siops {
namespace {

// One line of the file as byte offsets: [begin, contentEnd) is its text, [contentEnd, end) its
// line break ("\r\n", "\n" or nothing on a last line without one).
struct Line {
    qsizetype begin;
    qsizetype contentEnd;
    qsizetype end;
};

// What a line means when looking for a section or a key.
struct Entry {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;
    QString value;
};

// Where a section and a key stand in the file, by line index.
struct Match {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t lastLineOfSection = 0; // last line that is not blank, the header included
};

// Windows drops one pair of quotes (double or single) that encloses a whole value.
QString unquoted(const QString& value)
{
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == u'"' || value.front() == u'\''))
        return value.mid(1, value.size() - 2);
    return value;
}

Entry parse(QByteArrayView content)
{
    const QString text = fromAnsi(std::string_view(content.data(), content.size()));
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        return {Entry::Section, trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}};
    }
    const qsizetype equals = text.indexOf(u'=');
    if (trimmed.startsWith(u';') || equals < 0)
        return {};
    return {Entry::Key, text.left(equals).trimmed(), unquoted(text.mid(equals + 1).trimmed())};
}

// The file's bytes split into lines, each line read once for what it means, so that looking up
// several keys walks the parsed lines rather than converting the text again for every key.
class Document {
public:
    explicit Document(QByteArray bytes) : bytes_(std::move(bytes)) { split(); }

    const QByteArray& bytes() const { return bytes_; }
    const std::vector<Line>& lines() const { return lines_; }
    const Entry& entry(std::size_t index) const { return entries_[index]; }

    QByteArrayView content(std::size_t index) const
    {
        const Line& line = lines_[index];
        return QByteArrayView(bytes_).sliced(line.begin, line.contentEnd - line.begin);
    }

    // Only the first section of the name counts: a key that is missing there is missing, even
    // when a later section of the same name holds it.
    Match find(const QString& section, const QString& key) const
    {
        Match match;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Entry& entry = entries_[i];
            if (entry.kind == Entry::Section) {
                if (match.section)
                    break;
                if (entry.name.compare(section, Qt::CaseInsensitive) == 0) {
                    match.section = i;
                    match.lastLineOfSection = i;
                }
                continue;
            }
            if (!match.section)
                continue;
            if (!content(i).trimmed().isEmpty())
                match.lastLineOfSection = i;
            if (entry.kind == Entry::Key && entry.name.compare(key, Qt::CaseInsensitive) == 0) {
                match.key = i;
                break;
            }
        }
        return match;
    }

    // The line break the file already uses; Windows' own for a new file.
    QByteArray lineBreak() const
    {
        const qsizetype newline = bytes_.indexOf('\n');
        return newline > 0 && bytes_[newline - 1] == '\r' ? "\r\n"
               : newline >= 0                             ? "\n"
                                                          : "\r\n";
    }

    void replace(qsizetype from, qsizetype to, const QByteArray& text)
    {
        bytes_.replace(from, to - from, text);
        split();
    }

private:
    void split()
    {
        lines_.clear();
        for (qsizetype begin = 0; begin < bytes_.size();) {
            const qsizetype newline = bytes_.indexOf('\n', begin);
            const qsizetype end = newline < 0 ? bytes_.size() : newline + 1;
            qsizetype contentEnd = newline < 0 ? bytes_.size() : newline;
            if (contentEnd > begin && bytes_[contentEnd - 1] == '\r')
                --contentEnd;
            lines_.push_back({begin, contentEnd, end});
            begin = end;
        }
        entries_.clear();
        entries_.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i)
            entries_.push_back(parse(content(i)));
    }

    QByteArray bytes_;
    std::vector<Line> lines_;
    std::vector<Entry> entries_; // what each line means, by line index
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ansi(const QString& text)
{
    const std::string bytes = toAnsi(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The key as the file spells it, so that rewriting a value never renames the key.
QByteArray storedKey(QByteArrayView content)
{
    return content.first(content.indexOf('=')).toByteArray().trimmed();
}

void setKey(Document& document, const QString& section, const QString& key,
            const QString& value)
{
    const Match match = document.find(section, key);
    const QByteArray eol = document.lineBreak();
    if (match.key) {
        const Line line = document.lines()[*match.key];
        document.replace(line.begin, line.contentEnd,
                         storedKey(document.content(*match.key)) + '=' + ansi(value));
        return;
    }
    const QByteArray keyLine = ansi(key) + '=' + ansi(value);
    if (match.section) {
        const Line after = document.lines()[match.lastLineOfSection];
        const bool hasBreak = after.end > after.contentEnd;
        document.replace(after.end, after.end, hasBreak ? keyLine + eol : eol + keyLine);
        return;
    }
    const QByteArray& bytes = document.bytes();
    const QByteArray separator = bytes.isEmpty() || bytes.endsWith('\n') ? QByteArray() : eol;
    document.replace(bytes.size(), bytes.size(),
                     separator + '[' + ansi(section) + ']' + eol + keyLine + eol);
}

} // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const
{
    return readStrings(section, {{key, defaultValue}}).front();
}

QStringList ProfileFile::readStrings(const QString& section,
                                     const std::vector<std::pair<QString, QString>>& keysAndDefaults) const
{
    const QString existing = existingFileIgnoringCase(path_);
    const Document document(existing.isEmpty() ? QByteArray() : fileBytes(existing));
    QStringList values;
    for (const auto& [key, defaultValue] : keysAndDefaults) {
        const Match match = document.find(section, key);
        values << (match.key ? document.entry(*match.key).value : defaultValue);
    }
    return values;
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString existing = existingFileIgnoringCase(path_);
    const QString target = existing.isEmpty() ? path_ : existing;
    Document document(existing.isEmpty() ? QByteArray() : fileBytes(existing));
    setKey(document, section, key, value);

    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.bytes()) != document.bytes().size()
        || !file.commit())
        throw Error(QStringLiteral("Unable to write to %1").arg(target));
}

} // namespace siops
