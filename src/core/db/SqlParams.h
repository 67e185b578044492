#pragma once

#include "core/dataset/Value.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>

namespace siops {

// Named parameter values of a statement: NULL, a whole number, a double, a text in Windows-1252
// bytes or a date. Values travel to the server beside the statement, never inside its text. Names match without regard to letter case, and a name
// that occurs several times in a text takes its one value at every place.
class SqlParams {
public:
    void set(const QString& name, Value value);
    // The value set for a name; raises siops::Error when none was set.
    const Value& value(const QString& name) const;
    bool contains(const QString& name) const;
    void clear() { values_.clear(); }

private:
    std::map<QString, Value> values_;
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
