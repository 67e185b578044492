/*
 * Test helpers that make and probe throwaway databases. Every database is created through the
 * product login with forced writes off. ScratchDatabase keeps its file in a temporary folder of
 * its own. The probes open a separate attachment, either to count the others in the monitoring
 * table or to delete one from it. sumsOfYear reopens a dataset with the bounds of a year and
 * returns its rows sorted.
 */
#include "ScratchDatabase.h"

#include "core/db/ProductLogin.h"

#include <algorithm>

namespace siops::testing {
namespace {

// A scratch database needs no protection against a power cut: writes go without syncing.
DatabaseLayout scratchLayout()
{
    DatabaseLayout layout;
    layout.forcedWrites = false;
    return layout;
}

} // namespace

void createDatabaseFile(const QString& path)
{
    Connection connection;
    connection.params() = productLogin(path);
    connection.create(scratchLayout());
}

// folder_ is declared before path_, so the temporary folder exists before path_ is built from it.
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
    // The login is taken afresh on each call, so it follows the environment variables as they are
    // at that moment.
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
    // CURRENT_CONNECTION leaves out the probe's own attachment, and MON$SYSTEM_FLAG = 0 leaves out
    // the engine's attachments.
    const SqlResult result = probe.select(QStringLiteral(
        "SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "AND MON$SYSTEM_FLAG = 0"));
    // COUNT(*) returns exactly one row, so the first cell is always there.
    return static_cast<int>(result.rows.at(0).at(0).toInteger());
}

void cutAttachment(Connection& victim)
{
    SqlParams params;
    // The id is read through the victim itself, so it names the victim's attachment and not the
    // administrator's.
    params.set(QStringLiteral("ID"),
               victim.select(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).rows.at(0).at(0));
    Connection administrator;
    administrator.params() = victim.params();
    // Deleting the row from MON$ATTACHMENTS ends that attachment; the victim finds it lost only at
    // its next call.
    administrator.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"), params);
}

std::vector<std::vector<Value>> sumsOfYear(SqlDataSet& dataSet, int year)
{
    // An open dataset stays as it is when opened again, so it is closed first for the new dates to
    // take effect.
    dataSet.close();
    dataSet.params().set(QStringLiteral("DATAINI"), QDate(year, 1, 1));
    dataSet.params().set(QStringLiteral("DATAFIM"), QDate(year, 12, 31));
    dataSet.open();
    std::vector<std::vector<Value>> rows;
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        std::vector<Value> row;
        for (int field = 0; field < dataSet.fieldCount(); ++field)
            row.push_back(dataSet.value(field));
        rows.push_back(std::move(row));
    }
    // Rows are ordered field by field with compareValues. For example, {1,"z"} comes before
    // {2,"a"} because the first fields already differ.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](const Value& x, const Value& y) { return compareValues(x, y) < 0; });
    });
    return rows;
}

} // namespace siops::testing
