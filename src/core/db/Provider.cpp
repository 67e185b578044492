/*
 * Turns each modified dataset row into one parameterised UPDATE that sets only the changed columns
 * and matches on the original key values. applyUpdates walks the pending changes and counts
 * refusals, and applyChange builds the statement and runs it through the connection.
 */
#include "core/db/Provider.h"

#include "core/base/Error.h"

#include <QStringList>

namespace siops {
namespace {

QString quoted(const QString& name)
{
    // Doubles embedded quotes, so a"b becomes "a""b", and keeps the identifier's exact case.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString quoted(const std::string& name)
{
    return quoted(QString::fromStdString(name));
}

} // namespace

Provider::Provider(Connection& connection, QString table, std::vector<std::string> keyFields)
    : connection_(&connection), table_(std::move(table)), keyFields_(std::move(keyFields))
{
}

int Provider::applyUpdates(const DataSet& dataSet)
{
    int refused = 0;
    for (const PendingUpdate& change : dataSet.pendingUpdates()) {
        if (change.kind != PendingUpdate::Kind::Modify)
            throw Error(QStringLiteral("Somente linhas alteradas podem ser gravadas em %1").arg(table_));
        if (!applyChange(dataSet, change))
            ++refused;
    }
    return refused;
}

bool Provider::applyChange(const DataSet& dataSet, const PendingUpdate& change)
{
    if (change.changedFields.empty())
        return true;
    SqlParams params;
    QStringList assignments;
    for (const int field : change.changedFields) {
        // Parameter names carry the field index, so field 3 binds as :NEW3 and, as a key, :OLD3;
        // the two prefixes never collide.
        const QString name = QStringLiteral("NEW%1").arg(field);
        assignments << quoted(dataSet.fields()[static_cast<std::size_t>(field)].name) + QStringLiteral(" = :") + name;
        params.set(name, change.currentValues[static_cast<std::size_t>(field)]);
    }
    QStringList conditions;
    for (const std::string& key : keyFields_) {
        const int field = dataSet.fieldIndex(key);
        const QString name = QStringLiteral("OLD%1").arg(field);
        conditions << quoted(key) + QStringLiteral(" = :") + name;
        params.set(name, change.originalValues[static_cast<std::size_t>(field)]);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(quoted(table_), assignments.join(QStringLiteral(", ")),
                                 conditions.join(QStringLiteral(" AND ")));
    try {
        // Zero rows updated means no row still has those keys, and that counts as a refusal.
        return connection_->execute(sql, params) > 0;
    } catch (const ConnectionLost&) {
        // A lost connection is no refusal of this row: it ends the whole save, and the server
        // has rolled back what the save had written.
        throw;
    } catch (const Error&) {
        // Any other engine error refuses only this row, and the loop goes on to the next change.
        return false;
    }
}

} // namespace siops
