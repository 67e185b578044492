#include "core/db/Connection.h"

#include "core/base/Ansi.h"
#include "core/db/FirebirdApi.h"
#include "core/db/Statement.h"

#include <csignal>
#include <pthread.h>
#include <utility>

namespace siops {
namespace {

using Firebird::ThrowStatusWrapper;

constexpr int sqlDialect = 3;
// Texts travel as the Windows-1252 bytes the product family stores them in.
constexpr const char* clientCharacterSet = "WIN1252";

// The database parameters every attachment sends: the login, the SQL dialect and the character
// set of the texts.
fb::XpbRef loginParameters(ThrowStatusWrapper* st, const ConnectionParams& params)
{
    fb::XpbRef dpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(st, isc_dpb_user_name, params.userName.toUtf8().constData());
    dpb->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
    if (!params.roleName.isEmpty())
        dpb->insertString(st, isc_dpb_sql_role_name, params.roleName.toUtf8().constData());
    dpb->insertInt(st, isc_dpb_sql_dialect, sqlDialect);
    dpb->insertString(st, isc_dpb_lc_ctype, clientCharacterSet);
    return dpb;
}

// The dispatcher sends "host:path" to the remote provider and opens a plain path with the
// embedded engine.
fb::Ref<Firebird::IProvider> dispatcher()
{
    return fb::Ref<Firebird::IProvider>(fb::master()->getDispatcher());
}

// The embedded engine, on the first database it opens, puts handlers of its own on the
// termination signals: one that starts shutting the engine down in a thread of its own, while
// the application goes on and ends by unloading the engine under that thread. The application
// ends on those signals itself, closing its databases in order, so the handlers in place before
// an attachment stay in place after it. The signals wait, blocked, while the engine opens the
// database (its threads are born with them blocked) and reach the application's handlers after.
class TerminationSignalsKept {
public:
    TerminationSignalsKept()
    {
        sigset_t termination;
        sigemptyset(&termination);
        sigaddset(&termination, SIGINT);
        sigaddset(&termination, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &termination, &maskBefore_);
        sigaction(SIGINT, nullptr, &interruptBefore_);
        sigaction(SIGTERM, nullptr, &terminateBefore_);
    }
    ~TerminationSignalsKept()
    {
        sigaction(SIGINT, &interruptBefore_, nullptr);
        sigaction(SIGTERM, &terminateBefore_, nullptr);
        pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
    }
    TerminationSignalsKept(const TerminationSignalsKept&) = delete;
    TerminationSignalsKept& operator=(const TerminationSignalsKept&) = delete;

private:
    sigset_t maskBefore_;
    struct sigaction interruptBefore_ {};
    struct sigaction terminateBefore_ {};
};

fb::AttachmentRef attach(const ConnectionParams& params)
{
    const TerminationSignalsKept signalsKept;
    return fb::call([&](ThrowStatusWrapper* st) {
        const fb::XpbRef dpb = loginParameters(st, params);
        return fb::AttachmentRef(dispatcher()->attachDatabase(st, params.database.toLocal8Bit().constData(),
                                                              dpb->getBufferLength(st), dpb->getBuffer(st)));
    });
}

fb::AttachmentRef createDatabase(const ConnectionParams& params, const DatabaseLayout& layout)
{
    const TerminationSignalsKept signalsKept;
    return fb::call([&](ThrowStatusWrapper* st) {
        const fb::XpbRef dpb = loginParameters(st, params);
        dpb->insertInt(st, isc_dpb_page_size, layout.pageSize);
        dpb->insertString(st, isc_dpb_set_db_charset, layout.characterSet.toLatin1().constData());
        dpb->insertInt(st, isc_dpb_force_write, layout.forcedWrites ? 1 : 0);
        return fb::AttachmentRef(dispatcher()->createDatabase(st, params.database.toLocal8Bit().constData(),
                                                              dpb->getBufferLength(st), dpb->getBuffer(st)));
    });
}

fb::TransactionRef begin(Firebird::IAttachment* attachment)
{
    return fb::call([&](ThrowStatusWrapper* st) {
        const fb::XpbRef tpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(st, isc_tpb_write);
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
        tpb->insertTag(st, isc_tpb_wait);
        return fb::TransactionRef(attachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st)));
    });
}

void commitAndRelease(fb::TransactionRef& transaction)
{
    fb::call([&](ThrowStatusWrapper* st) { transaction->commit(st); });
    fb::consumed(transaction);
}

void rollbackAndRelease(fb::TransactionRef& transaction)
{
    fb::call([&](ThrowStatusWrapper* st) { transaction->rollback(st); });
    fb::consumed(transaction);
}

} // namespace

struct Connection::Attachment {
    fb::AttachmentRef handle;
    fb::TransactionRef transaction; // the explicit one, while a save runs

    // Runs one statement in the explicit transaction, or in one of its own committed at once.
    template <class Work>
    auto run(Work&& work)
    {
        if (transaction)
            return work(handle.get(), transaction.get());
        fb::TransactionRef own = begin(handle.get());
        try {
            auto result = work(handle.get(), own.get());
            commitAndRelease(own);
            return result;
        } catch (...) {
            rollbackQuietly(own);
            throw;
        }
    }

    static void rollbackQuietly(fb::TransactionRef& transaction)
    {
        try {
            rollbackAndRelease(transaction);
        } catch (const Error&) {
            // The first failure is the one to report; the owner releases the handle.
        }
    }
};

namespace {

QString lostConnectionText(bool transactionUndone)
{
    QString text = QStringLiteral("A conexão com a base de dados foi perdida: o servidor foi parado, a conexão foi "
                                  "encerrada ou a rede falhou. ");
    if (transactionUndone)
        text += QStringLiteral("A gravação em andamento foi desfeita pelo servidor: nenhuma alteração dela ficou "
                               "gravada. ");
    return text + QStringLiteral("A próxima operação conectará novamente.\n");
}

} // namespace

ConnectionLost::ConnectionLost(const Error& cause, bool transactionUndone)
    : Error(lostConnectionText(transactionUndone) + cause.text(), cause.engineCode()),
      transactionUndone_(transactionUndone)
{
}

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        disconnect();
    } catch (const Error&) {
        // A connection that cannot detach cleanly is dropped with its owner all the same.
    }
}

bool Connection::connected() const
{
    return attachment_ != nullptr;
}

void Connection::connect()
{
    if (connected())
        return;
    if (beforeConnect_)
        beforeConnect_(*this);
    auto attachment = std::make_unique<Attachment>();
    attachment->handle = attach(params_);
    attachment_ = std::move(attachment);
    checkAtNextUse_ = false;
}

void Connection::create(const DatabaseLayout& layout)
{
    if (connected())
        throw Error(QStringLiteral("Já existe uma conexão com a base de dados %1").arg(params_.database));
    auto attachment = std::make_unique<Attachment>();
    attachment->handle = createDatabase(params_, layout);
    attachment_ = std::move(attachment);
}

void Connection::disconnect()
{
    if (!connected())
        return;
    std::unique_ptr<Attachment> attachment = std::move(attachment_);
    if (attachment->transaction)
        Attachment::rollbackQuietly(attachment->transaction);
    attachment->transaction.reset();
    try {
        fb::call([&](ThrowStatusWrapper* st) { attachment->handle->detach(st); });
        fb::consumed(attachment->handle);
    } catch (const Error& error) {
        // An attachment the server already dropped has nothing left to detach.
        if (!fb::meansLostAttachment(error.engineCode()))
            throw;
    }
}

template <class Work>
auto Connection::guarded(Work&& work, bool lossUndoesTransaction) -> decltype(work())
{
    try {
        return work();
    } catch (const Error& error) {
        if (!connected() || !fb::meansLostAttachment(error.engineCode()))
            throw;
        lost(error, lossUndoesTransaction && inTransaction());
    }
}

void Connection::lost(const Error& cause, bool transactionUndone)
{
    // The handles of a lost attachment are only given back: the server has dropped the
    // attachment and rolled back its transactions.
    attachment_.reset();
    if (onLost_)
        onLost_();
    throw ConnectionLost(cause, transactionUndone);
}

void Connection::dropIfDead()
{
    if (!std::exchange(checkAtNextUse_, false) || !connected())
        return;
    try {
        fb::call([&](ThrowStatusWrapper* st) { attachment_->handle->ping(st); });
    } catch (const Error& error) {
        if (!fb::meansLostAttachment(error.engineCode()))
            throw;
        // A transaction left open lost its writes with the attachment: that is told.
        if (attachment_->transaction)
            lost(error, true);
        // Nothing ran on it: the connect that follows replaces it without a word.
        attachment_.reset();
    }
}

Connection::Attachment& Connection::attachment()
{
    dropIfDead();
    try {
        connect();
    } catch (const Abort& abort) {
        // The silent abort of a before-connect handler reaches whoever asked for the data as an
        // ordinary error with the abort's text.
        throw Error(abort.text());
    }
    return *attachment_;
}

bool Connection::inTransaction() const
{
    return connected() && attachment_->transaction != nullptr;
}

void Connection::startTransaction()
{
    guarded([&] {
        Attachment& open = attachment();
        if (open.transaction)
            throw Error(QStringLiteral("Já existe uma transação ativa nesta conexão"));
        open.transaction = begin(open.handle.get());
    });
}

void Connection::commit()
{
    if (!inTransaction())
        throw Error(QStringLiteral("Não há transação ativa nesta conexão"));
    // Whether the server committed before the attachment went cannot be told: a loss here
    // claims nothing about the save's writes.
    guarded([&] { commitAndRelease(attachment_->transaction); }, false);
}

void Connection::rollback()
{
    if (!inTransaction())
        throw Error(QStringLiteral("Não há transação ativa nesta conexão"));
    guarded([&] { rollbackAndRelease(attachment_->transaction); });
}

template <class Work>
auto Connection::runStatement(Work&& work)
{
    return guarded([&] { return attachment().run(work); });
}

qint64 Connection::execute(const QString& sql, const SqlParams& params)
{
    return runStatement([&](Firebird::IAttachment* handle, Firebird::ITransaction* transaction) {
        return fb::execute(handle, transaction, toPositional(sql), params);
    });
}

qint64 Connection::executeAsWritten(const QString& sql)
{
    return runStatement([&](Firebird::IAttachment* handle, Firebird::ITransaction* transaction) {
        return fb::execute(handle, transaction, PositionalSql{toAnsi(sql), {}}, {});
    });
}

SqlResult Connection::select(const QString& sql, const SqlParams& params)
{
    return runStatement([&](Firebird::IAttachment* handle, Firebird::ITransaction* transaction) {
        return fb::select(handle, transaction, toPositional(sql), params);
    });
}

SqlResult Connection::selectAsText(const QString& sql, const SqlParams& params)
{
    return runStatement([&](Firebird::IAttachment* handle, Firebird::ITransaction* transaction) {
        return fb::select(handle, transaction, toPositional(sql), params, fb::ResultForm::Text);
    });
}

qint64 Connection::fetch(const QString& sql, const SqlParams& params, SqlRowSink& sink)
{
    return runStatement([&](Firebird::IAttachment* handle, Firebird::ITransaction* transaction) {
        return fb::fetch(handle, transaction, toPositional(sql), params, sink);
    });
}

} // namespace siops
