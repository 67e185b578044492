#pragma once

#include "core/base/Error.h"
#include "core/db/SqlParams.h"
#include "core/db/SqlResult.h"

#include <QString>
#include <functional>
#include <memory>

namespace siops {

// How a connection reaches its database.
struct ConnectionParams {
    // A file location without a host ("/dados/QORA2014.FDB") opens the file through the embedded
    // engine in this process; "host:path" goes to the Firebird server on that host.
    QString database;
    QString userName;
    QString password;
    QString roleName;
};

// How a new database file is laid out.
struct DatabaseLayout {
    int pageSize = 8192;
    QString characterSet = QStringLiteral("WIN1252"); // the default character set of its texts
    // Off, the engine leaves its writes to the operating system's cache instead of syncing each
    // one to disk: many times faster, for databases that need no protection against a power cut
    // (fixtures, tests).
    bool forcedWrites = true;
};

// The attachment of a connection went away while in use: the server was stopped or shut the
// database down, an administrator cut the attachment, or the network failed. The connection is
// disconnected and its next use connects afresh. The server undoes an open transaction with
// the attachment: when one was open (a save writing its rows) the text says that the save was
// undone, and otherwise it claims nothing of the kind, since a query has nothing to undo. The
// text tells the user what happened in the module's words, followed by the engine's own; the
// engine's code comes along.
class ConnectionLost : public Error {
public:
    ConnectionLost(const Error& cause, bool transactionUndone);

    // Whether an open transaction was lost with the attachment, and with it its writes.
    bool transactionUndone() const { return transactionUndone_; }

private:
    bool transactionUndone_;
};

// One attachment to a Firebird database, in SQL dialect 3, with texts travelling as the
// Windows-1252 bytes the product family stores them in. It connects on demand: the first
// statement or dataset that needs it runs the before-connect handler and attaches, and
// disconnect() drops the attachment so that the next use connects afresh (handler included).
//
// Statements run in a read-committed transaction of their own, committed at once, unless a
// transaction was begun explicitly with startTransaction(): then they run in that one until
// commit() or rollback(). Every transaction waits for a row another transaction holds instead
// of failing at once.
//
// When the attachment turns out to be lost, the call that found it raises ConnectionLost and
// the connection is disconnected (the open transaction gone with it). An attachment that may
// have died while nobody used it (checkAtNextUse) is checked first instead: a dead one with no
// transaction open is dropped without a word and the connection attaches afresh, since nothing
// was lost with it.
class Connection {
public:
    // Runs before every connect; may change the parameters. Raising siops::Abort cancels the
    // connect silently; the statement or dataset that asked for it then fails with an ordinary
    // siops::Error whose text is "Operation aborted".
    using BeforeConnect = std::function<void(Connection&)>;

    Connection();
    ~Connection(); // disconnects
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionParams& params() { return params_; }
    const ConnectionParams& params() const { return params_; }
    void setBeforeConnect(BeforeConnect handler) { beforeConnect_ = std::move(handler); }

    bool connected() const;
    // Runs the before-connect handler and attaches; does nothing when already connected. A
    // silent abort of the handler comes through as siops::Abort.
    void connect();
    // Creates the database file that the parameters name, laid out as asked, and stays attached
    // to it, without running the before-connect handler. Raises siops::Error when connected
    // already or when the engine refuses (a file of that name exists, say).
    void create(const DatabaseLayout& layout = {});
    // Rolls back an open transaction and detaches; does nothing when not connected. A lost
    // attachment is simply dropped.
    void disconnect();
    // The attachment may have died since its last use (the module sat idle while the server
    // restarted): the next statement or transaction first asks the server whether it is still
    // there, which costs one round trip.
    void checkAtNextUse() { checkAtNextUse_ = true; }
    // Runs whenever a call finds the attachment lost, after the connection has dropped it and
    // before ConnectionLost goes on to the caller.
    void setOnLost(std::function<void()> handler) { onLost_ = std::move(handler); }

    // The transaction of a save that writes several rows as one.
    bool inTransaction() const;
    void startTransaction(); // read-committed, waiting on locks
    void commit();
    void rollback();

    // Runs a statement with its named parameters bound by value; returns the rows it touched.
    qint64 execute(const QString& sql, const SqlParams& params = {});
    // Runs a statement exactly as written, with no parameters: a colon in it is the statement's
    // own, as in the body of a procedure or an EXECUTE BLOCK naming its variables (":TOTAL").
    qint64 executeAsWritten(const QString& sql);
    // Runs a query and fetches its whole result.
    SqlResult select(const QString& sql, const SqlParams& params = {});
    // Runs a query and fetches its whole result with every column converted by the engine to
    // its own text notation (12.50, 2014-01-31): Text columns of Windows-1252 bytes, NULL
    // staying NULL.
    SqlResult selectAsText(const QString& sql, const SqlParams& params = {});
    // Runs a query and hands its rows to the sink one by one as they are fetched (a dataset
    // filling itself); returns how many.
    qint64 fetch(const QString& sql, const SqlParams& params, SqlRowSink& sink);

private:
    struct Attachment;
    Attachment& attachment(); // connecting first when needed
    // Drops a dead attachment that checkAtNextUse asked about; raises ConnectionLost when a
    // transaction died with it.
    void dropIfDead();
    // Drops the attachment the engine called lost and says so.
    [[noreturn]] void lost(const Error& cause, bool transactionUndone);
    // Runs work on the attachment; when the engine says the attachment is lost, drops it and
    // raises ConnectionLost, telling whether an open transaction went with it (a commit that
    // failed so leaves that unknown, and says nothing).
    template <class Work>
    auto guarded(Work&& work, bool lossUndoesTransaction = true) -> decltype(work());
    // Runs one statement (see Attachment::run), connecting first when needed.
    template <class Work>
    auto runStatement(Work&& work);

    ConnectionParams params_;
    BeforeConnect beforeConnect_;
    std::function<void()> onLost_;
    std::unique_ptr<Attachment> attachment_;
    bool checkAtNextUse_ = false;
};

} // namespace siops
