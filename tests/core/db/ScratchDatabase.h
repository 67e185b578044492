#pragma once

#include "core/db/Connection.h"
#include "core/db/SqlDataSet.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace siops::testing {

// A database made for one test by the embedded engine in a temporary folder, with the
// Windows-1252 default character set of the product family's databases.
class ScratchDatabase {
public:
    // Creates the file and runs the statements, each committed on its own.
    explicit ScratchDatabase(const QStringList& statements = {}, const QString& fileName = QStringLiteral("T.FDB"));

    QString path() const { return path_; }
    QString folder() const { return folder_.path(); }
    // Parameters of a connection to it.
    ConnectionParams params() const;
    // The number of attachments to the database other than the one asking.
    int otherAttachments() const;

private:
    QTemporaryDir folder_;
    QString path_;
};

// Creates an empty database file with the embedded engine.
void createDatabaseFile(const QString& path);

// The number of user attachments to a database other than the one asking: a test that closed
// everything it opened expects none.
int otherAttachments(const QString& path);

// Cuts a connection's attachment from a second attachment to its database (embedded or on a
// server), as an administrator does by deleting it from the monitoring table; a stopped server
// or a broken network ends it the same way for the connection: its next call finds it lost.
void cutAttachment(Connection& victim);

// Reopens a summing dataset for the whole of a year (DATAINI 1 January, DATAFIM 31 December)
// and returns its rows, each as its field values, in ascending order: results without an
// ORDER BY compared whatever order the engine gave them in.
std::vector<std::vector<Value>> sumsOfYear(SqlDataSet& dataSet, int year);

} // namespace siops::testing
