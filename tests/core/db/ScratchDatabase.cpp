#include "ScratchDatabase.h"

#include "core/db/FirebirdApi.h"

namespace siops::testing {

void createDatabaseFile(const QString& path)
{
    fb::call([&](Firebird::ThrowStatusWrapper* st) {
        const fb::XpbRef dpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(st, isc_dpb_user_name, "ZVKQORA8");
        dpb->insertString(st, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        // A scratch database needs no protection against a power cut: write without syncing.
        dpb->insertInt(st, isc_dpb_force_write, 0);
        const fb::Ref<Firebird::IProvider> dispatcher(fb::master()->getDispatcher());
        fb::AttachmentRef created(dispatcher->createDatabase(st, path.toLocal8Bit().constData(),
                                                             dpb->getBufferLength(st), dpb->getBuffer(st)));
        created->detach(st);
        fb::consumed(created);
    });
}

ScratchDatabase::ScratchDatabase(const QStringList& statements, const QString& fileName)
    : path_(folder_.filePath(fileName))
{
    createDatabaseFile(path_);
    Connection connection;
    connection.params() = params();
    for (const QString& statement : statements)
        connection.execute(statement);
}

ConnectionParams ScratchDatabase::params() const
{
    return {path_, QStringLiteral("ZVKQORA8"), QStringLiteral("wdnu"), QStringLiteral("RoleName")};
}

int ScratchDatabase::otherAttachments() const
{
    Connection probe;
    probe.params() = params();
    const SqlResult result = probe.select(QStringLiteral(
        "SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "AND MON$SYSTEM_FLAG = 0"));
    return static_cast<int>(result.rows.at(0).at(0).toFloat());
}

} // namespace siops::testing
