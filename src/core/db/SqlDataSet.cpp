#include "core/db/SqlDataSet.h"

#include "core/base/Error.h"

#include <span>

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
std::vector<int> columnsOf(const std::vector<FieldDef>& fields, const std::vector<SqlColumn>& columns)
{
    const SqlResult described{columns, {}};
    std::vector<int> feeding;
    feeding.reserve(fields.size());
    for (const FieldDef& field : fields) {
        const int column = described.columnIndex(QString::fromStdString(field.name));
        if (column < 0)
            throw Error(QStringLiteral("Campo '%1' não encontrado").arg(QString::fromStdString(field.name)));
        feeding.push_back(column);
    }
    return feeding;
}

bool isEachInItsOwnPlace(const std::vector<int>& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] != static_cast<int>(i))
            return false;
    return true;
}

} // namespace

SqlDataSet::SqlDataSet(Connection& connection, QString commandText, std::vector<FieldDef> fieldList)
    : connection_(&connection), commandText_(std::move(commandText)), fieldList_(std::move(fieldList))
{
}

std::vector<FieldDef> SqlDataSet::fieldsFor(const std::vector<SqlColumn>& columns) const
{
    if (!fieldList_.empty())
        return fieldList_;
    std::vector<FieldDef> fields;
    for (const SqlColumn& column : columns)
        fields.push_back(fieldOf(column));
    return fields;
}

// Fills the dataset as the cursor fetches: the fields once the result's columns are known, then
// each row straight into the dataset, each result column to its field (appendLoaded converts it
// to the field's type). Fields in the result's own order take the row as it comes; others are
// put in order in one row kept for the whole fetch.
class SqlDataSet::Loader : public SqlRowSink {
public:
    explicit Loader(SqlDataSet& dataSet) : dataSet_(dataSet) {}

    void columns(const std::vector<SqlColumn>& columns) override
    {
        std::vector<FieldDef> fields = dataSet_.fieldsFor(columns);
        feeding_ = columnsOf(fields, columns);
        inResultOrder_ = feeding_.size() == columns.size() && isEachInItsOwnPlace(feeding_);
        ordered_.resize(feeding_.size());
        dataSet_.setFields(std::move(fields));
        dataSet_.DataSet::open();
        dataSet_.beginLoad();
    }

    void row(std::span<Value> values) override
    {
        if (inResultOrder_) {
            dataSet_.appendLoaded(values);
            return;
        }
        for (std::size_t field = 0; field < feeding_.size(); ++field)
            ordered_[field] = std::move(values[static_cast<std::size_t>(feeding_[field])]);
        dataSet_.appendLoaded(std::span<Value>(ordered_));
    }

private:
    SqlDataSet& dataSet_;
    std::vector<int> feeding_;
    bool inResultOrder_ = false;
    std::vector<Value> ordered_;
};

void SqlDataSet::open()
{
    if (isActive())
        return;
    try {
        Loader loader(*this);
        connection_->fetch(commandText_, params_, loader);
        endLoad();
    } catch (...) {
        close();
        throw;
    }
}

} // namespace siops
