#include "core/db/SqlParams.h"

#include "core/base/Ansi.h"
#include "core/base/Error.h"

namespace siops {
namespace {

QString key(const QString& name)
{
    return name.toUpper();
}

bool startsName(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool continuesName(char c)
{
    return startsName(c) || (c >= '0' && c <= '9') || c == '$';
}

// Index just past the piece of text starting at `at` that can hold no parameter (a quoted
// literal or name, a comment), or `at` itself when none starts there.
std::size_t skipInert(const std::string& sql, std::size_t at)
{
    const char c = sql[at];
    if (c == '\'' || c == '"') {
        // A doubled quote inside stands for the quote itself; scanning on finds the next pair.
        const std::size_t close = sql.find(c, at + 1);
        return close == std::string::npos ? sql.size() : close + 1;
    }
    if (sql.compare(at, 2, "--") == 0) {
        const std::size_t end = sql.find('\n', at);
        return end == std::string::npos ? sql.size() : end + 1;
    }
    if (sql.compare(at, 2, "/*") == 0) {
        const std::size_t end = sql.find("*/", at + 2);
        return end == std::string::npos ? sql.size() : end + 2;
    }
    return at;
}

} // namespace

void SqlParams::set(const QString& name, Value value)
{
    values_[key(name)] = std::move(value);
}

const Value& SqlParams::value(const QString& name) const
{
    const auto found = values_.find(key(name));
    if (found == values_.end())
        throw Error(QStringLiteral("O parâmetro '%1' não tem valor").arg(name));
    return found->second;
}

bool SqlParams::contains(const QString& name) const
{
    return values_.count(key(name)) != 0;
}

PositionalSql toPositional(const QString& sql)
{
    const std::string bytes = toAnsi(sql);
    PositionalSql result;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t past = skipInert(bytes, at);
        if (past != at) {
            result.text.append(bytes, at, past - at);
            at = past;
        } else if (bytes[at] == ':' && at + 1 < bytes.size() && startsName(bytes[at + 1])) {
            std::size_t end = at + 1;
            while (end < bytes.size() && continuesName(bytes[end]))
                ++end;
            result.names << key(QString::fromLatin1(bytes.data() + at + 1, static_cast<qsizetype>(end - at - 1)));
            result.text += '?';
            at = end;
        } else {
            result.text += bytes[at++];
        }
    }
    return result;
}

} // namespace siops
