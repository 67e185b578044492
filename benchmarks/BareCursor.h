#pragma once

// The baseline of the fetch benchmarks: a bare cursor of the Firebird client interface over a
// statement (prepare, open, fetch every row into the client's one buffer, keep nothing), on an
// attachment of its own made as the module's connection makes it (user, password, role, SQL
// dialect 3, WIN1252 texts) and run in the read-committed transaction the connection gives a
// statement of its own. What a benchmark times beside it is then the module's whole cost on top
// of the engine's and the client's.
#include "core/db/Connection.h"
#include "core/db/FirebirdApi.h"

#include <functional>
#include <string>
#include <vector>

namespace siops::bench {

class BareCursor {
public:
    // Fills the statement's input message (its parameters), given the message's layout.
    using Input = std::function<std::vector<unsigned char>(Firebird::ThrowStatusWrapper*, Firebird::IMessageMetadata*)>;

    explicit BareCursor(const ConnectionParams& params)
    {
        fb::call([&](Firebird::ThrowStatusWrapper* st) {
            const fb::XpbRef dpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0));
            dpb->insertString(st, isc_dpb_user_name, params.userName.toUtf8().constData());
            dpb->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
            if (!params.roleName.isEmpty())
                dpb->insertString(st, isc_dpb_sql_role_name, params.roleName.toUtf8().constData());
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
            const fb::Ref<Firebird::IProvider> provider(fb::master()->getDispatcher());
            attachment_.reset(provider->attachDatabase(st, params.database.toLocal8Bit().constData(),
                                                       dpb->getBufferLength(st), dpb->getBuffer(st)));
        });
    }
    ~BareCursor()
    {
        fb::call([&](Firebird::ThrowStatusWrapper* st) { attachment_->detach(st); });
        fb::consumed(attachment_);
    }
    BareCursor(const BareCursor&) = delete;
    BareCursor& operator=(const BareCursor&) = delete;

    // Runs the statement and fetches every row; returns how many.
    long fetchAll(const std::string& sql, const Input& input = {})
    {
        return fb::call([&](Firebird::ThrowStatusWrapper* st) {
            const fb::XpbRef tpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0));
            for (const int tag : {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait})
                tpb->insertTag(st, static_cast<unsigned char>(tag));
            fb::TransactionRef transaction(
                attachment_->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st)));
            fb::StatementRef statement(attachment_->prepare(st, transaction.get(), static_cast<unsigned>(sql.size()),
                                                            sql.c_str(), 3,
                                                            Firebird::IStatement::PREPARE_PREFETCH_METADATA));
            const fb::MetadataRef inputLayout(statement->getInputMetadata(st));
            const fb::MetadataRef output(statement->getOutputMetadata(st));
            std::vector<unsigned char> parameters = input ? input(st, inputLayout.get()) : std::vector<unsigned char>();
            std::vector<unsigned char> row(output->getMessageLength(st));
            fb::ResultSetRef cursor(statement->openCursor(st, transaction.get(), input ? inputLayout.get() : nullptr,
                                                          input ? parameters.data() : nullptr, output.get(), 0));
            long rows = 0;
            while (cursor->fetchNext(st, row.data()) == Firebird::IStatus::RESULT_OK)
                ++rows;
            cursor->close(st);
            fb::consumed(cursor);
            statement->free(st);
            fb::consumed(statement);
            transaction->commit(st);
            fb::consumed(transaction);
            return rows;
        });
    }

private:
    fb::AttachmentRef attachment_;
};

} // namespace siops::bench
