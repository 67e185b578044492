#include "core/ProfileFile.h"

#include "core/Paths.h"
#include "core/base/Ansi.h"
#include "core/base/AtomicFile.h"
#include "core/base/Error.h"

#include <QByteArrayView>
#include <QFile>
#include <optional>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace siops {
namespace {

// The UTF-8 signature that some editors put at the start of a text file.
constexpr char kUtf8Signature[] = "\xEF\xBB\xBF";

// One line of the file as byte offsets: [begin, contentEnd) is its text, [contentEnd, end) its
// line break ("\r\n", "\n", "\r" or nothing on a last line without one).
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

QString decoded(QByteArrayView content, bool utf8)
{
    return utf8 ? QString::fromUtf8(content) : fromAnsi(std::string_view(content.data(), content.size()));
}

Entry parse(QByteArrayView content, bool utf8)
{
    const QString text = decoded(content, utf8);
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
// several keys walks the parsed lines rather than converting the text again for every key. A file
// that starts with the UTF-8 signature holds UTF-8 text, and keeps both when it is written.
class Document {
public:
    explicit Document(QByteArray bytes)
        : bytes_(std::move(bytes)), utf8_(bytes_.startsWith(kUtf8Signature))
    {
        split();
    }

    const QByteArray& bytes() const { return bytes_; }

    // The text as this file stores it.
    QByteArray encoded(const QString& text) const
    {
        if (utf8_)
            return text.toUtf8();
        const std::string bytes = toAnsi(text);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // Whether the file can store the text so that it reads back the same: Windows-1252 holds
    // no more than its own 256 characters, and writes "?" for any other.
    bool holds(const QString& text) const { return decoded(encoded(text), utf8_) == text; }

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
        if (lines_.empty() || lines_.front().end == lines_.front().contentEnd)
            return "\r\n";
        const Line& first = lines_.front();
        return bytes_.mid(first.contentEnd, first.end - first.contentEnd);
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
        for (qsizetype begin = utf8_ ? qsizetype(sizeof kUtf8Signature) - 1 : 0; begin < bytes_.size();) {
            qsizetype contentEnd = begin;
            while (contentEnd < bytes_.size() && bytes_[contentEnd] != '\n' && bytes_[contentEnd] != '\r')
                ++contentEnd;
            qsizetype end = contentEnd;
            if (end < bytes_.size() && bytes_[end++] == '\r' && end < bytes_.size() && bytes_[end] == '\n')
                ++end;
            lines_.push_back({begin, contentEnd, end});
            begin = end;
        }
        entries_.clear();
        entries_.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i)
            entries_.push_back(parse(content(i), utf8_));
    }

    QByteArray bytes_;
    bool utf8_;
    std::vector<Line> lines_;
    std::vector<Entry> entries_; // what each line means, by line index
};

// The whole file; the empty text when it cannot be opened, as a missing file reads. Only a
// regular file is read: a pipe would never end and a device never stop.
QByteArray fileBytes(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QFile file;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Error(QStringLiteral("O arquivo de configuração %1 não é um arquivo comum e não pode ser lido.").arg(path));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    return file.readAll();
}

// What the writer puts in a line must read back as the same section, key and value: a key that
// begins with "[" would read as a section and one that begins with ";" as a comment.
void refuseUnreadable(const Document& document, const QString& section, const QString& key, const QString& value)
{
    const auto breaksLine = [](const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); };
    const auto refuse = [](const QString& what) {
        throw Error(QStringLiteral("Não é possível gravar no arquivo de configuração %1.").arg(what));
    };
    const QString keyStart = key.trimmed().left(1);
    if (breaksLine(section) || section.contains(u']'))
        refuse(QStringLiteral("a seção \"%1\": nomes de seção não podem ter quebra de linha nem \"]\"").arg(section));
    if (breaksLine(key) || key.contains(u'=') || keyStart == u"[" || keyStart == u";")
        refuse(QStringLiteral("a chave \"%1\": nomes de chave não podem ter quebra de linha nem \"=\", nem "
                              "começar com \"[\" ou \";\"").arg(key));
    if (breaksLine(value))
        refuse(QStringLiteral("o valor da chave \"%1\": valores não podem ter quebra de linha").arg(key));
    const QString unheld = QStringLiteral(": o texto tem caracteres que a codificação do arquivo (Windows-1252) "
                                          "não representa");
    if (!document.holds(section))
        refuse(QStringLiteral("a seção \"%1\"").arg(section) + unheld);
    if (!document.holds(key))
        refuse(QStringLiteral("a chave \"%1\"").arg(key) + unheld);
    if (!document.holds(value))
        refuse(QStringLiteral("o valor da chave \"%1\"").arg(key) + unheld);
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
                         storedKey(document.content(*match.key)) + '=' + document.encoded(value));
        return;
    }
    const QByteArray keyLine = document.encoded(key) + '=' + document.encoded(value);
    if (match.section) {
        const Line after = document.lines()[match.lastLineOfSection];
        const bool hasBreak = after.end > after.contentEnd;
        document.replace(after.end, after.end, hasBreak ? keyLine + eol : eol + keyLine);
        return;
    }
    const QByteArray& bytes = document.bytes();
    const bool endsLine = bytes.isEmpty() || bytes == kUtf8Signature || bytes.endsWith('\n') || bytes.endsWith('\r');
    document.replace(bytes.size(), bytes.size(),
                     (endsLine ? QByteArray() : eol) + '[' + document.encoded(section) + ']' + eol + keyLine + eol);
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
    writeStrings(section, {{key, value}});
}

void ProfileFile::writeStrings(const QString& section, const std::vector<std::pair<QString, QString>>& keysAndValues)
{
    const QString existing = existingFileIgnoringCase(path_);
    const QString target = existing.isEmpty() ? path_ : existing;
    Document document(existing.isEmpty() ? QByteArray() : fileBytes(existing));
    for (const auto& [key, value] : keysAndValues)
        refuseUnreadable(document, section, key, value);
    for (const auto& [key, value] : keysAndValues)
        setKey(document, section, key, value);
    writeFileAtomically(target, std::string_view(document.bytes().constData(), std::size_t(document.bytes().size())));
}

} // namespace siops
