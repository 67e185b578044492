#pragma once

#include "core/dataset/DataSet.h"
#include "core/db/Connection.h"

#include <QString>
#include <string>
#include <vector>

namespace siops {

// Writes the pending changes of an in-memory dataset back to one table of a connection. A
// changed row becomes one UPDATE of the table that sets only the changed columns where the key
// fields equal the row's original keys; the values read earlier are not compared, so the last
// save wins. Names are quoted as the table stores them.
class Provider {
public:
    Provider(Connection& connection, QString table, std::vector<std::string> keyFields);

    // Tries every pending change of the dataset, in the connection's open transaction when there
    // is one, and returns the number of rows refused (the update failed or found no row). The
    // dataset's change log stays as it is: the caller merges it after the transaction commits,
    // and after a rollback every change is still pending. Inserted and deleted rows are not
    // written by this system and raise siops::Error. A lost connection ends the save with
    // ConnectionLost; the save's transaction is gone with the attachment.
    int applyUpdates(const DataSet& dataSet);

private:
    bool applyChange(const DataSet& dataSet, const PendingUpdate& change);

    Connection* connection_;
    QString table_;
    std::vector<std::string> keyFields_;
};

} // namespace siops
