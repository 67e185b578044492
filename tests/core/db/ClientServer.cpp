/*
 * Fixture behind the client/server group. SetUp probes the run's server by pointing the executable
 * folder at the instance folder and attaching to the current database, then skips or fails the
 * test when that cannot be done; TearDown clears the folder again. The other helpers drive the
 * server through its script, wait for it to accept attachments again, and read back how a
 * connection is attached.
 */
#include "ClientServer.h"

#include "core/Paths.h"
#include "core/db/ProductLogin.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace siops::testing {
namespace {

QString instanceFolder()
{
    return qEnvironmentVariable("SIOPS_SERVER_INI_FOLDER");
}

// Why the group cannot run here; the empty text when the server answers.
QString serverProblem()
{
    if (instanceFolder().isEmpty())
        return QStringLiteral("No Firebird server for this run: scripts/test.sh starts one "
                              "(scripts/firebird-server.sh) and sets SIOPS_SERVER_INI_FOLDER.");
    // Set before the path below is built, since that path depends on the configuration in this
    // folder.
    setExecutableFolder(instanceFolder() + QStringLiteral("/"));
    Connection probe;
    probe.params() = productLogin(RETORNA_CAMINHO(QStringLiteral("B")) + QStringLiteral("QORA2014.FDB"));
    try {
        probe.connect();
    } catch (const Error& error) {
        return QStringLiteral("The Firebird server does not open %1: %2")
            .arg(probe.params().database, error.text());
    }
    return {};
}

} // namespace

void ClientServer::SetUp()
{
    const QString problem = serverProblem();
    if (problem.isEmpty())
        return;
    // With CI set and non-empty, a missing server is a failure; elsewhere the test is skipped.
    if (!qEnvironmentVariableIsEmpty("CI"))
        FAIL() << problem.toStdString();
    GTEST_SKIP() << problem.toStdString();
}

void ClientServer::TearDown()
{
    // An empty folder undoes what serverProblem set, so later tests do not read the server's
    // configuration.
    setExecutableFolder(QString());
}

QString ClientServer::currentDatabase()
{
    return RETORNA_CAMINHO(QStringLiteral("B")) + QStringLiteral("QORA2014.FDB");
}

std::vector<Value> ClientServer::attachmentOf(Connection& connection)
{
    // rows.at(0) throws if the monitoring query returns no row for this attachment.
    return connection
        .selectAsText(QStringLiteral("SELECT A.MON$REMOTE_PROTOCOL, D.MON$DATABASE_NAME FROM MON$ATTACHMENTS A "
                                     "CROSS JOIN MON$DATABASE D WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
        .rows.at(0);
}

void ClientServer::serverCommand(const char* command)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral(SIOPS_SERVER_SCRIPT), {QLatin1String(command), instanceFolder()});
    // Waits up to 60 seconds; a timeout, a crash or a non-zero exit fails the test and names the
    // command.
    ASSERT_TRUE(script.waitForFinished(60000)) << command;
    ASSERT_EQ(script.exitStatus(), QProcess::NormalExit) << command;
    ASSERT_EQ(script.exitCode(), 0) << command;
}

void ClientServer::waitForServer()
{
    // Retries every 100 ms for up to 30 seconds, each time with a fresh Connection; any Error
    // means the server is not back yet.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        Connection probe;
        probe.params() = productLogin(currentDatabase());
        try {
            probe.connect();
            return;
        } catch (const Error&) {
            QThread::msleep(100);
        }
    }
    // FAIL returns only from this void function; the calling test goes on unless it checks
    // HasFatalFailure.
    FAIL() << "the server did not come back";
}

void ClientServer::sitIdle()
{
    QEventLoop idle;
    // A local event loop runs for 50 ms, so queued events and timers are handled, which a plain
    // sleep would not do.
    QTimer::singleShot(50, &idle, &QEventLoop::quit);
    idle.exec();
}

} // namespace siops::testing
