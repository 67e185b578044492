#pragma once

#include "core/db/SqlParams.h"

#include <QString>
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

} // namespace siops
