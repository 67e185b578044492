#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <variant>

namespace siops {

// One value bound to a statement parameter: NULL, a whole number, a double, a text in
// Windows-1252 bytes or a date. Values travel to the server beside the statement, never inside
// its text.
using SqlValue = std::variant<std::monostate, qint64, double, std::string, QDate>;

// Named parameter values of a statement. Names match without regard to letter case, and a name
// that occurs several times in a text takes its one value at every place.
class SqlParams {
public:
    void set(const QString& name, SqlValue value);
    // The value set for a name; raises siops::Error when none was set.
    const SqlValue& value(const QString& name) const;
    bool contains(const QString& name) const;
    void clear() { values_.clear(); }

private:
    std::map<QString, SqlValue> values_;
};

// A query text as the client takes it: every named parameter (":DATAINI") replaced by the
// client's positional marker "?", with the name of each marker in order. A colon inside a string
// literal, a quoted name or a comment is text, not a parameter.
struct PositionalSql {
    std::string text; // Windows-1252 bytes
    QStringList names; // upper-case, one per marker
};

PositionalSql toPositional(const QString& sql);

} // namespace siops
