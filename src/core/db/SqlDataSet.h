#pragma once

#include "core/dataset/DataSet.h"
#include "core/db/Connection.h"
#include "core/db/SqlParams.h"

#include <QString>
#include <vector>

namespace siops {

// An in-memory dataset fed by a query on one connection: the SQL dataset, provider and client
// dataset of the product family's data modules in one object. Opening runs the command text
// with its named parameters (connecting first when needed) and fetches the whole result; from
// then on filter, locate and the walk work in memory.
//
// A designed field list fixes the names and types of the result: each field takes the result
// column of its name, converted to the field's type (text cut to the field's width). Without
// one, the fields are made from the result's own columns at every open.
class SqlDataSet : public DataSet {
public:
    explicit SqlDataSet(Connection& connection, QString commandText = {}, std::vector<FieldDef> fieldList = {});

    Connection& connection() const { return *connection_; }

    // The query text; a new text takes effect at the next open.
    void setCommandText(const QString& text) { commandText_ = text; }
    const QString& commandText() const { return commandText_; }

    // The parameter values for the named parameters of the text (":DATAINI").
    SqlParams& params() { return params_; }
    const SqlParams& params() const { return params_; }

    // Fetches the result and opens on its first row; an open dataset stays as it is. A failure
    // leaves the dataset closed.
    void open() override;

private:
    class Loader;
    std::vector<FieldDef> fieldsFor(const std::vector<SqlColumn>& columns) const;

    Connection* connection_;
    QString commandText_;
    std::vector<FieldDef> fieldList_;
    SqlParams params_;
};

} // namespace siops
