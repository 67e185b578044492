#pragma once

#include "core/db/SqlParams.h"

#include <QString>
#include <span>
#include <vector>

namespace siops {

// The kinds of value a result column carries into the in-memory datasets. Exact decimals
// (NUMERIC, DECIMAL) and BIGINT arrive as floats: the double nearest to the exact value.
enum class SqlType { Text, Integer, Float, Date };

struct SqlColumn {
    QString name;  // the column's alias, as the result names it
    SqlType type = SqlType::Text;
    int width = 0; // characters of a text column, 0 otherwise
};

// A result fetched whole. Values follow the columns' types: texts as their Windows-1252 bytes,
// and NULL stays NULL.
struct SqlResult {
    std::vector<SqlColumn> columns;
    std::vector<std::vector<Value>> rows;

    // The column of a name (letter case ignored), or -1.
    int columnIndex(const QString& name) const;
};

// Takes a query's rows one by one as the cursor fetches them, so that they go where they are
// kept without being held twice: first the columns, then each row's values, which the receiver
// may move from (the same row is filled again for the next one).
class SqlRowSink {
public:
    virtual ~SqlRowSink() = default;
    virtual void columns(const std::vector<SqlColumn>& columns) = 0;
    virtual void row(std::span<Value> values) = 0;
};

} // namespace siops
