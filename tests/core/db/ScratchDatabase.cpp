#include "ScratchDatabase.h"

#include "core/db/ProductLogin.h"

namespace siops::testing {
namespace {

// A scratch database needs no protection against a power cut: writes go without syncing.
DatabaseLayout scratchLayout()
{
    DatabaseLayout layout;
    layout.forcedWrites = false;
    return layout;
}

// The user attachments to a database other than the one asking.
const QString kOtherAttachments =
    QStringLiteral("FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");

} // namespace

void createDatabaseFile(const QString& path)
{
    Connection connection;
    connection.params() = productLogin(path);
    connection.create(scratchLayout());
}

ScratchDatabase::ScratchDatabase(const QStringList& statements, const QString& fileName)
    : path_(folder_.filePath(fileName))
{
    Connection connection;
    connection.params() = params();
    connection.create(scratchLayout());
    for (const QString& statement : statements)
        connection.execute(statement);
}

ConnectionParams ScratchDatabase::params() const
{
    return productLogin(path_);
}

int ScratchDatabase::otherAttachments() const
{
    return testing::otherAttachments(path_);
}

int otherAttachments(const QString& path)
{
    Connection probe;
    probe.params() = productLogin(path);
    const SqlResult result = probe.select(QStringLiteral("SELECT COUNT(*) AS N ") + kOtherAttachments);
    return static_cast<int>(result.rows.at(0).at(0).toInteger());
}

void cutOtherAttachments(const QString& database)
{
    Connection administrator;
    administrator.params() = productLogin(database);
    administrator.execute(QStringLiteral("DELETE ") + kOtherAttachments);
}

} // namespace siops::testing
