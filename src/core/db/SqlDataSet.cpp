#include "core/db/SqlDataSet.h"

#include "core/base/Error.h"

namespace siops {
namespace {

FieldDef fieldOf(const SqlColumn& column)
{
    const std::string name = column.name.toStdString();
    switch (column.type) {
    case SqlType::Integer:
        return FieldDef::integer(name);
    case SqlType::Float:
        return FieldDef::float64(name);
    case SqlType::Date:
        return FieldDef::date(name);
    case SqlType::Text:
        break;
    }
    return FieldDef::string(name, column.width);
}

// For each field, the result column that feeds it.
std::vector<int> columnsOf(const std::vector<FieldDef>& fields, const SqlResult& result)
{
    std::vector<int> columns;
    columns.reserve(fields.size());
    for (const FieldDef& field : fields) {
        const int column = result.columnIndex(QString::fromStdString(field.name));
        if (column < 0)
            throw Error(QStringLiteral("Campo '%1' não encontrado").arg(QString::fromStdString(field.name)));
        columns.push_back(column);
    }
    return columns;
}

} // namespace

SqlDataSet::SqlDataSet(Connection& connection, QString commandText, std::vector<FieldDef> fieldList)
    : connection_(&connection), commandText_(std::move(commandText)), fieldList_(std::move(fieldList))
{
}

std::vector<FieldDef> SqlDataSet::fieldsFor(const SqlResult& result) const
{
    if (!fieldList_.empty())
        return fieldList_;
    std::vector<FieldDef> fields;
    for (const SqlColumn& column : result.columns)
        fields.push_back(fieldOf(column));
    return fields;
}

void SqlDataSet::open()
{
    if (isActive())
        return;
    SqlResult result = connection_->select(commandText_, params_);
    std::vector<FieldDef> fields = fieldsFor(result);
    const std::vector<int> columns = columnsOf(fields, result);
    setFields(std::move(fields));
    DataSet::open();
    try {
        beginLoad();
        // Each result column goes to its field; appendLoaded converts it to the field's type.
        for (std::vector<Value>& row : result.rows) {
            std::vector<Value> values;
            values.reserve(columns.size());
            for (const int column : columns)
                values.push_back(std::move(row[static_cast<std::size_t>(column)]));
            appendLoaded(std::move(values));
        }
        endLoad();
    } catch (...) {
        close();
        throw;
    }
}

} // namespace siops
