#pragma once

#include "core/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// Cuts every other user attachment to a database ("host:path" on a server), as an administrator
// does by deleting them from the monitoring table: their next call finds the attachment lost.
void cutOtherAttachments(const QString& database);

} // namespace siops::testing
