/*
 * Exercises Connection against scratch databases. It covers reading each column type into Values,
 * binding named parameters, text-only selects, explicit and implicit transactions, creating
 * databases with a given layout, the before-connect hook, and how a lost attachment is reported
 * and recovered from. Most tests build a ScratchDatabase, copy its params into a Connection and
 * let the first statement attach; a second Connection on the same params stands for another user.
 * Attachments are cut with testing::cutAttachment, after which the connection must report
 * ConnectionLost and attach afresh on the next use.
 */
#include "core/db/Connection.h"

#include "ScratchDatabase.h"
#include "core/base/Error.h"
#include "core/db/ProductLogin.h"
#include "core/db/SqlDataSet.h"

#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::ScratchDatabase;

// Row 1 fills every column, with a BIGINT one past 2^53 that a double cannot hold exactly; row 2
// sets only the key and leaves the rest NULL.
const QStringList accountsTable{
    QStringLiteral("CREATE TABLE CONTAS (FICHA INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), "
                   "VALOR NUMERIC(15,2), GRANDE BIGINT, DATA DATE, FIXO CHAR(4))"),
    QStringLiteral("INSERT INTO CONTAS VALUES (1, 'Ação', 0.57, 9007199254740993, '2014-12-31', 'AB')"),
    QStringLiteral("INSERT INTO CONTAS (FICHA) VALUES (2)"),
};

// The text of the error a step raises; empty when it raises none.
QString errorOf(const std::function<void()>& step)
{
    // Only Error is caught; any other exception passes through to the test.
    try {
        step();
    } catch (const Error& error) {
        return error.text();
    }
    return QString();
}

class ConnectionOnAccounts : public ::testing::Test {
protected:
    // Only the params are copied; the connection attaches on its first statement.
    ConnectionOnAccounts() { connection.params() = database.params(); }

    qint64 count(const QString& where)
    {
        const SqlResult result = connection.select(QStringLiteral("SELECT COUNT(*) FROM CONTAS WHERE ") + where);
        // Read through toFloat, as BIGINT columns arrive typed Float below, then cast to a whole
        // count.
        return static_cast<qint64>(result.rows.at(0).at(0).toFloat());
    }

    // Declared before connection, so the database exists before the connection that uses it and is
    // destroyed after it.
    ScratchDatabase database{accountsTable};
    Connection connection;
};

TEST_F(ConnectionOnAccounts, ReadsEveryTypeExactlyAndKeepsNulls)
{
    // Rows are ordered by FICHA, so index 0 is the fully filled row and index 1 the mostly NULL
    // one.
    const SqlResult result = connection.select(QStringLiteral("SELECT * FROM CONTAS ORDER BY FICHA"));

    ASSERT_EQ(result.columns.size(), 6u);
    EXPECT_EQ(result.columns[1].name, QStringLiteral("NOME"));
    EXPECT_EQ(result.columns[1].type, SqlType::Text);
    EXPECT_EQ(result.columns[1].width, 20);
    EXPECT_EQ(result.columns[0].type, SqlType::Integer);
    EXPECT_EQ(result.columns[2].type, SqlType::Float);
    // BIGINT (GRANDE) maps to Float as well, not Integer, which is why row 1's value below loses
    // its last digit.
    EXPECT_EQ(result.columns[3].type, SqlType::Float);
    EXPECT_EQ(result.columns[4].type, SqlType::Date);

    const auto& first = result.rows.at(0);
    EXPECT_EQ(first[0], Value(1));
    EXPECT_EQ(first[1], Value("A\xE7\xE3o"));  // Windows-1252 bytes as stored
    EXPECT_EQ(first[2], Value(0.57));          // 57 / 100, not 57 * 0.01
    // The two ways of scaling really differ in double, so the check above tells them apart.
    EXPECT_NE(57 * 0.01, 0.57);
    EXPECT_EQ(first[3], Value(9007199254740992.0)); // the nearest double
    EXPECT_EQ(first[4], Value(QDate(2014, 12, 31)));
    EXPECT_EQ(first[5], Value("AB  "));        // fixed-width text keeps its padding

    const auto& second = result.rows.at(1);
    // Starts at column 1 because the key FICHA is never NULL.
    for (std::size_t column = 1; column < second.size(); ++column)
        EXPECT_TRUE(second[column].isNull()) << column;
}

TEST_F(ConnectionOnAccounts, BindsNamedParametersByValueAndOneNameEverywhere)
{
    SqlParams params;
    // The value holds a quote and a colon-name, so it must be sent as a value and not pasted into
    // the statement text.
    params.set(QStringLiteral("NOME"), std::string("O'Brien ':X"));
    params.set(QStringLiteral("FICHA"), std::int64_t{2});
    // execute returns the number of rows changed.
    EXPECT_EQ(connection.execute(QStringLiteral("UPDATE CONTAS SET NOME = :NOME WHERE FICHA = :FICHA"), params), 1);

    SqlParams same;
    // Lower-case x binds :X, so names match without regard to case. One value serves every :X, and
    // neither the literal ':X' nor the :Y inside the comment counts as a parameter.
    same.set(QStringLiteral("x"), std::int64_t{2});
    const SqlResult result = connection.select(
        QStringLiteral("SELECT NOME, ':X' AS LITERAL FROM CONTAS WHERE FICHA = :X AND :X > 1 /* :Y */"), same);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0][0].string(), "O'Brien ':X");
    EXPECT_EQ(result.rows[0][1].string(), ":X");

    SqlParams dates;
    dates.set(QStringLiteral("DATAINI"), QDate(2014, 1, 1));
    dates.set(QStringLiteral("VALOR"), 0.57);
    // The same condition, written with literals and then with date and float parameters, finds the
    // same single row.
    EXPECT_EQ(count(QStringLiteral("DATA >= '2014-01-01' AND VALOR = 0.57")), 1);
    EXPECT_EQ(connection.select(QStringLiteral("SELECT FICHA FROM CONTAS WHERE DATA >= :DATAINI AND VALOR = :VALOR"),
                                dates).rows.size(), 1u);
}

// The engine's own notation, as a person or a script would write the values: exact decimals
// stay exact, and a column keeps its name.
TEST_F(ConnectionOnAccounts, SelectAsTextGivesTheEnginesNotationAndKeepsNulls)
{
    SqlParams params;
    params.set(QStringLiteral("FICHA"), std::int64_t{1});
    // Every column, computed ones included, comes back typed Text. The BIGINT keeps all its digits
    // here, unlike with select, and VALOR * 2 gives 1.14.
    const SqlResult result = connection.selectAsText(
        QStringLiteral("SELECT C.*, VALOR * 2 AS DOBRO FROM CONTAS C WHERE FICHA >= :FICHA ORDER BY FICHA"), params);

    ASSERT_EQ(result.columns.size(), 7u);
    EXPECT_EQ(result.columns[6].name, QStringLiteral("DOBRO"));
    for (const SqlColumn& column : result.columns)
        EXPECT_EQ(column.type, SqlType::Text) << column.name.toStdString();
    const std::vector<Value> expected{Value("1"),          Value("A\xE7\xE3o"), Value("0.57"), Value("9007199254740993"),
                                      Value("2014-12-31"), Value("AB  "),        Value("1.14")};
    EXPECT_EQ(result.rows.at(0), expected);
    EXPECT_EQ(result.rows.at(1).at(0), Value("2"));
    // NULL stays NULL rather than becoming an empty text.
    EXPECT_TRUE(result.rows.at(1).at(1).isNull());
}

// A procedure's body names its own variables with a colon: they are no parameters of the
// statement that defines the procedure.
TEST_F(ConnectionOnAccounts, ExecuteAsWrittenLeavesColonsToTheStatement)
{
    const QString definition = QStringLiteral(
        "CREATE PROCEDURE DOBRO (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = :X * 2; SUSPEND; END");
    // execute reads :X as a parameter of its own and the definition is refused; executeAsWritten
    // leaves the colons to the engine.
    EXPECT_THROW(connection.execute(definition), Error);
    connection.executeAsWritten(definition);
    EXPECT_EQ(connection.select(QStringLiteral("SELECT Y FROM DOBRO(21)")).rows.at(0).at(0), Value(42));
    // executeAsWritten also returns the affected row count: both rows, with 'X:Y' stored as
    // written.
    EXPECT_EQ(connection.executeAsWritten(QStringLiteral("UPDATE CONTAS SET NOME = 'X:Y'")), 2);
}

TEST_F(ConnectionOnAccounts, ExplicitTransactionCommitsOrRollsBackItsStatements)
{
    connection.startTransaction();
    EXPECT_TRUE(connection.inTransaction());
    connection.execute(QStringLiteral("UPDATE CONTAS SET NOME = 'X'"));
    // rollback ends the transaction, so the next count runs outside it and finds no 'X'.
    connection.rollback();
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(count(QStringLiteral("NOME = 'X'")), 0);

    connection.startTransaction();
    connection.execute(QStringLiteral("UPDATE CONTAS SET NOME = 'Y' WHERE FICHA = 2"));
    connection.commit();
    // A separate attachment sees the change only because commit made it permanent.
    Connection other;
    other.params() = database.params();
    EXPECT_EQ(other.select(QStringLiteral("SELECT NOME FROM CONTAS WHERE NOME = 'Y'")).rows.size(), 1u);
}

TEST_F(ConnectionOnAccounts, TransactionStepsOutOfTurnAreRefusedInTheUsersLanguage)
{
    // The refusals are the user's-language texts compared in full, so any change of wording breaks
    // these checks.
    const QString none = QStringLiteral("Não há transação ativa nesta conexão");
    EXPECT_EQ(errorOf([this] { connection.commit(); }), none);
    EXPECT_EQ(errorOf([this] { connection.rollback(); }), none);
    connection.startTransaction();
    EXPECT_EQ(errorOf([this] { connection.startTransaction(); }),
              QStringLiteral("Já existe uma transação ativa nesta conexão"));
    // The refused second start leaves the first transaction open; the rollback below closes it, so
    // the test does not end inside it.
    EXPECT_TRUE(connection.inTransaction());
    connection.rollback();
}

TEST_F(ConnectionOnAccounts, StatementsOutsideATransactionAreCommittedAtOnce)
{
    // Without startTransaction, execute commits at once, which the second attachment below proves.
    connection.execute(QStringLiteral("UPDATE CONTAS SET NOME = 'Z' WHERE FICHA = 2"));
    Connection other;
    other.params() = database.params();
    EXPECT_EQ(other.select(QStringLiteral("SELECT NOME FROM CONTAS WHERE NOME = 'Z'")).rows.size(), 1u);
}

TEST_F(ConnectionOnAccounts, DatabaseErrorsCarryTheClientsText)
{
    try {
        connection.select(QStringLiteral("SELECT NADA FROM CONTAS"));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("Column unknown"))) << error.text().toStdString();
    }
    try {
        connection.execute(QStringLiteral("INSERT INTO CONTAS (FICHA) VALUES (1)"));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("PRIMARY"))) << error.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 2); // the connection goes on working
}

TEST(Connection, MissingDatabaseFailsWithTheClientsTextAndStaysDisconnected)
{
    Connection connection;
    // Only the database is set; the other params keep their defaults.
    connection.params().database = QStringLiteral("/nonexistent/QORA2014.FDB");
    try {
        connection.connect();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("/nonexistent/QORA2014.FDB"))) << error.text().toStdString();
    }
    EXPECT_FALSE(connection.connected());
}

TEST(Connection, CreatesTheDatabaseLaidOutAsAskedAndStaysAttached)
{
    const QTemporaryDir folder;
    // Differs from the default layout in each of the three values the query reads: page size,
    // forced writes and character set.
    DatabaseLayout unsynced;
    unsynced.pageSize = 4096;
    unsynced.characterSet = QStringLiteral("ISO8859_1");
    unsynced.forcedWrites = false;
    const QString layoutQuery = QStringLiteral(
        "SELECT M.MON$PAGE_SIZE, M.MON$FORCED_WRITES, TRIM(D.RDB$CHARACTER_SET_NAME) "
        "FROM MON$DATABASE M CROSS JOIN RDB$DATABASE D");
    const struct {
        const char* file;
        DatabaseLayout layout;
        std::vector<Value> expected;
    } cases[] = {
        {"SYNCED.FDB", DatabaseLayout(), {Value("8192"), Value("1"), Value("WIN1252")}},
        {"UNSYNCED.FDB", unsynced, {Value("4096"), Value("0"), Value("ISO8859_1")}},
    };
    for (const auto& [file, layout, expected] : cases) {
        Connection connection;
        // A fresh file in the temporary folder for each case, since create refuses an existing
        // file.
        connection.params() = productLogin(folder.filePath(QString::fromLatin1(file)));
        connection.create(layout);
        EXPECT_TRUE(connection.connected());
        EXPECT_EQ(connection.selectAsText(layoutQuery).rows.at(0), expected);
        // create on a connection that is already attached is refused and names the database. The
        // layout is copied by an init-capture, since a structured binding cannot be captured
        // directly before C++20.
        EXPECT_EQ(errorOf([&connection, sameLayout = layout] { connection.create(sameLayout); }),
                  QStringLiteral("Já existe uma conexão com a base de dados ") + connection.params().database);
    }

    Connection again;
    again.params() = productLogin(folder.filePath(QStringLiteral("SYNCED.FDB")));
    EXPECT_THROW(again.create(), Error); // the file exists
    EXPECT_FALSE(again.connected());
}

// The embedded engine puts handlers of its own on SIGINT and SIGTERM when it first opens a
// database; the module's own must stay in place, or Ctrl+C at start-up starts the engine's
// shutdown thread under a module that is ending. A signal that came while the database opened
// reaches the module's handler afterwards.
volatile std::sig_atomic_t signalsReceived = 0;
// Only updates a volatile sig_atomic_t, as a signal handler may.
extern "C" void countSignal(int)
{
    signalsReceived = signalsReceived + 1;
}

TEST(Connection, OpeningADatabaseKeepsTheApplicationsTerminationHandlers)
{
    // Installed first, so any handler the engine puts in place on opening shows up below as a
    // replacement.
    struct sigaction counting {};
    counting.sa_handler = countSignal;
    sigemptyset(&counting.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        ASSERT_EQ(sigaction(signal, &counting, nullptr), 0);

    const QTemporaryDir folder;
    Connection created;
    created.params() = productLogin(folder.filePath(QStringLiteral("T.FDB")));
    // Both create and a later plain connect are opens, and the handlers are checked after both.
    created.create();
    created.disconnect();
    Connection attached;
    attached.params() = created.params();
    attached.connect();

    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &countSignal) << signal;
        const std::sig_atomic_t before = signalsReceived;
        // raise runs the handler before it returns, so the counter is checked right after; the
        // counting handler also keeps SIGINT and SIGTERM from ending the process.
        ASSERT_EQ(raise(signal), 0);
        EXPECT_EQ(signalsReceived, before + 1) << signal;
    }
}

TEST(Connection, BeforeConnectRunsOnEveryConnectAndCanAbortSilently)
{
    ScratchDatabase database;
    Connection connection;
    int connects = 0;
    bool refuse = false;
    // The hook runs before each attach and may set the params itself. Here it supplies them, so
    // the connection starts with none.
    connection.setBeforeConnect([&](Connection& self) {
        ++connects;
        if (refuse)
            throw Abort();
        self.params() = database.params();
    });

    connection.select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    connection.select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    // The second statement reuses the open attachment, so the hook ran once.
    EXPECT_EQ(connects, 1);
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
    connection.select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    EXPECT_EQ(connects, 2);

    connection.disconnect();
    refuse = true;
    // connect lets Abort out unchanged.
    EXPECT_THROW(connection.connect(), Abort);
    try {
        connection.select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        FAIL() << "no error";
    } catch (const Abort&) {
        FAIL() << "the abort must arrive as an ordinary error";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Operation aborted"));
    }
    EXPECT_FALSE(connection.connected());
    // Four runs: two attaches, the aborted connect, and the aborted attach inside select, which
    // turns the Abort into an Error reading "Operation aborted".
    EXPECT_EQ(connects, 4);
}

TEST(Connection, DisconnectLeavesNoAttachmentAndRollsBackAnOpenTransaction)
{
    ScratchDatabase database{{QStringLiteral("CREATE TABLE T (A INTEGER)")}};
    Connection connection;
    connection.params() = database.params();
    connection.startTransaction();
    connection.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    // One other attachment while connected with a transaction open, none after disconnect.
    EXPECT_EQ(database.otherAttachments(), 1);
    connection.disconnect();
    EXPECT_EQ(database.otherAttachments(), 0);
    // The select attaches again and finds that disconnect rolled the insert back.
    EXPECT_TRUE(connection.select(QStringLiteral("SELECT A FROM T")).rows.empty());
}

// Reads and changes of a save see what others committed meanwhile, and a row another save
// holds is waited for rather than refused at once.
TEST_F(ConnectionOnAccounts, TransactionsReadCommittedWorkAndWaitForARowAnotherHolds)
{
    Connection other;
    other.params() = database.params();

    connection.startTransaction();
    // Inside the transaction, count finds nothing before the other connection's update and the row
    // right after it commits: read committed.
    EXPECT_EQ(count(QStringLiteral("NOME = 'novo'")), 0);
    other.execute(QStringLiteral("UPDATE CONTAS SET NOME = 'novo' WHERE FICHA = 2"));
    EXPECT_EQ(count(QStringLiteral("NOME = 'novo'")), 1); // committed meanwhile, seen at once

    connection.execute(QStringLiteral("UPDATE CONTAS SET NOME = 'meu' WHERE FICHA = 1"));
    // The other connection's update of row 1 runs on its own thread, because it blocks while this
    // transaction holds the row.
    auto waiting = std::async(std::launch::async, [&] {
        return other.execute(QStringLiteral("UPDATE CONTAS SET NOME = 'dele' WHERE FICHA = 1"));
    });
    // Still blocked after 300 ms: the engine waits instead of failing at once with a lock
    // conflict.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    connection.rollback(); // the row is free again: the waiting change goes through
    EXPECT_EQ(waiting.get(), 1);
    EXPECT_EQ(count(QStringLiteral("NOME = 'dele'")), 1);
}

const QString kUndone = QStringLiteral("A gravação em andamento foi desfeita pelo servidor");

// An administrator cuts the attachment (as a stopped server or a broken network would end
// it): the next use says the connection was lost, and the one after connects afresh.
TEST(Connection, ALostAttachmentIsReportedAndTheNextUseConnectsAfresh)
{
    ScratchDatabase database{{QStringLiteral("CREATE TABLE T (A INTEGER)")}};
    Connection connection;
    int connects = 0;
    connection.setBeforeConnect([&](Connection& self) {
        ++connects;
        self.params() = database.params();
    });
    connection.startTransaction();
    connection.execute(QStringLiteral("INSERT INTO T VALUES (1)"));

    // The Connection still counts itself attached; only the next statement finds the attachment
    // gone.
    testing::cutAttachment(connection);
    try {
        connection.execute(QStringLiteral("INSERT INTO T VALUES (2)"));
        FAIL() << "no error";
    } catch (const ConnectionLost& lost) {
        EXPECT_TRUE(lost.text().startsWith(QStringLiteral("A conexão com a base de dados foi perdida")))
            << lost.text().toStdString();
        // The transaction that was writing went with the attachment, and the text says so.
        EXPECT_TRUE(lost.transactionUndone());
        EXPECT_TRUE(lost.text().contains(kUndone)) << lost.text().toStdString();
        // The engine's own code is kept beside the text.
        EXPECT_NE(lost.engineCode(), 0);
    }
    // After the loss the connection is neither attached nor in a transaction, with nothing left to
    // roll back.
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(connection.inTransaction());

    EXPECT_TRUE(connection.select(QStringLiteral("SELECT A FROM T")).rows.empty()); // rolled back
    // Two attaches: the first one, and the fresh one made by the select after the loss.
    EXPECT_EQ(connects, 2);
    connection.disconnect();
    EXPECT_EQ(database.otherAttachments(), 0);
}

// A dataset fills itself straight from the cursor; a lost attachment found there is told the
// same way as anywhere else, and the connection is left to connect afresh.
TEST(Connection, ADatasetOpenedOnACutAttachmentSaysTheConnectionWasLost)
{
    ScratchDatabase database{{QStringLiteral("CREATE TABLE T (A INTEGER)")}};
    Connection connection;
    // The hook supplies the params again when open attaches afresh after the loss.
    connection.setBeforeConnect([&](Connection& self) { self.params() = database.params(); });
    connection.connect();
    testing::cutAttachment(connection);

    SqlDataSet rows(connection, QStringLiteral("SELECT A FROM T"));
    try {
        rows.open();
        FAIL() << "no error";
    } catch (const ConnectionLost& lost) {
        // A query has nothing to undo: the text claims nothing of the kind.
        EXPECT_FALSE(lost.transactionUndone());
        EXPECT_FALSE(lost.text().contains(QStringLiteral("desfeita"))) << lost.text().toStdString();
    }
    EXPECT_FALSE(connection.connected());
    // A second open attaches afresh and succeeds on the empty table.
    EXPECT_NO_THROW(rows.open());
    connection.disconnect();
    EXPECT_EQ(database.otherAttachments(), 0);
}

// The module sat idle while the attachment died (a server restarted overnight): the next use
// finds it dead before using it and attaches afresh without a word; a transaction that died
// with it is told, since its writes are gone.
TEST(Connection, AnAttachmentThatDiedWhileIdleIsFoundBeforeTheNextUse)
{
    ScratchDatabase database{{QStringLiteral("CREATE TABLE T (A INTEGER)")}};
    Connection connection;
    int connects = 0;
    int losses = 0;
    connection.setBeforeConnect([&](Connection& self) {
        ++connects;
        self.params() = database.params();
    });
    connection.setOnLost([&] { ++losses; });

    connection.connect();
    testing::cutAttachment(connection);
    // checkAtNextUse makes the next statement test the attachment first. A dead one with no
    // transaction is replaced silently, so the select succeeds and the hook has run twice.
    connection.checkAtNextUse();
    EXPECT_TRUE(connection.select(QStringLiteral("SELECT A FROM T")).rows.empty());
    EXPECT_EQ(connects, 2);

    connection.startTransaction();
    connection.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    testing::cutAttachment(connection);
    // This time a transaction died with the attachment, so the same check reports ConnectionLost
    // instead of attaching afresh quietly.
    connection.checkAtNextUse();
    try {
        connection.execute(QStringLiteral("INSERT INTO T VALUES (2)"));
        FAIL() << "no error";
    } catch (const ConnectionLost& lost) {
        EXPECT_TRUE(lost.transactionUndone());
    }
    // onLost ran once, for the lost transaction; the silent reattach earlier did not call it.
    EXPECT_EQ(losses, 1);
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_TRUE(connection.select(QStringLiteral("SELECT A FROM T")).rows.empty());
    EXPECT_EQ(connects, 3);

    // Without the check, a dead attachment is found by the call that uses it.
    testing::cutAttachment(connection);
    // Even with no transaction open, the dead attachment surfaces as ConnectionLost from the
    // select itself, and onLost runs again.
    EXPECT_THROW(connection.select(QStringLiteral("SELECT A FROM T")), ConnectionLost);
    EXPECT_EQ(losses, 2);
    // Every reattach above must leave no stray attachment behind once disconnected.
    connection.disconnect();
    EXPECT_EQ(database.otherAttachments(), 0);
}

TEST(Connection, ACutAttachmentIsDroppedQuietlyByDisconnect)
{
    ScratchDatabase database;
    Connection connection;
    connection.params() = database.params();
    connection.connect();
    testing::cutAttachment(connection);
    // disconnect on a cut attachment raises nothing and still leaves the connection disconnected.
    EXPECT_NO_THROW(connection.disconnect());
    EXPECT_FALSE(connection.connected());
}

TEST(Connection, EngineErrorsKeepTheEnginesCodeBesideTheText)
{
    ScratchDatabase database;
    Connection connection;
    connection.params() = database.params();
    try {
        connection.select(QStringLiteral("SELECT NADA FROM RDB$DATABASE"));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.engineCode(), 335544569L); // dynamic SQL error
    }
    EXPECT_TRUE(connection.connected()); // a refused statement loses nothing
    // An Error built from text alone carries engine code 0.
    EXPECT_EQ(Error(QStringLiteral("x")).engineCode(), 0);
}

// A text travels whole or not at all: one longer than the statement can carry is refused
// with a message that says so, never cut or emptied on the way.
TEST_F(ConnectionOnAccounts, TextParametersTravelWholeOrAreRefused)
{
    connection.execute(QStringLiteral("CREATE TABLE LONGOS (TEXTO VARCHAR(32000))"));
    const struct {
        std::size_t length;
        bool travels;
    } cases[] = {{0, true}, {32000, true}, {32766, false}, {65536, false}, {70000, false}};
    for (const auto& [length, travels] : cases) {
        SqlParams params;
        params.set(QStringLiteral("TEXTO"), std::string(length, 'x'));
        const QString sql = QStringLiteral("SELECT CHAR_LENGTH(CAST(:TEXTO AS VARCHAR(32765))) FROM RDB$DATABASE");
        if (travels) {
            // CHAR_LENGTH echoes the length sent, so nothing was cut, and length 0 shows an empty
            // text stays empty rather than turning NULL.
            EXPECT_EQ(connection.select(sql, params).rows.at(0).at(0), Value(static_cast<int>(length))) << length;
            continue;
        }
        try {
            connection.select(sql, params);
            ADD_FAILURE() << length << ": no error";
        } catch (const Error& error) {
            // The refusal must name the length it was given.
            EXPECT_TRUE(error.text().contains(QString::number(length))) << error.text().toStdString();
        }
    }
}

} // namespace
} // namespace siops
