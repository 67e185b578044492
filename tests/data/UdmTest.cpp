/*
 * Tests the data module Tdm against scratch installations for the exercise 2014. It attaches
 * Conexao to the current year's database while it is built, and attaches ConexaoAnt to the
 * previous year's database only when a dataset first needs it. It reconnects after a disconnect, a
 * lost attachment or an idle spell, reports a missing database with the texts below, and its
 * expense datasets sum allocations per entity and code. Each test builds only the year databases
 * it names, so a missing database is simply one that was not built. ScopedScriptedMessages records
 * each message instead of showing it.
 */
#include "data/Udm.h"

#include "ScratchDatabase.h"
#include "ScratchInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::ScratchInstallation;
using testing::sumsOfYear;

// The texts the module shows when the current or the previous exercise's database is missing. They
// are compared in full, so a change in the module must be repeated here.
const QString kMissingCurrent = QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.");
const QString kMissingPrevious = QStringLiteral(
    "Não foi encontrada a Base de Dados do ano Anterior ! Alguns relatórios ficarão incompletos sem essas informações!");

// A local installation for the exercise 2014 with the databases the test asks for.
class DataModule : public ::testing::Test {
protected:
    // Creates each listed year's fixture database at the installation's ARQ<year> path; a year
    // left out is one the module will not find.
    void build(std::initializer_list<int> years)
    {
        for (const int year : years)
            fixture::createYearDatabase(installation.root() + QStringLiteral("ARQ%1").arg(year), year);
    }

    // Asks the engine through its monitoring table which file the connection is attached to, so a
    // test can tell the two connections apart by file.
    static QString openedFile(Connection& connection)
    {
        return QString::fromStdString(
            connection.select(QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE")).rows.at(0).at(0).string());
    }

    // The message an open failed with; the empty text when it did not fail.
    static QString failureOf(SqlDataSet& dataSet)
    {
        // Abort is caught first, so a silent abort is reported as "silent abort" and not by its
        // text.
        try {
            dataSet.open();
        } catch (const Abort&) {
            return QStringLiteral("silent abort");
        } catch (const Error& error) {
            return error.text();
        }
        return {};
    }

    // Every test gets a fresh installation for 2014 and a fresh message recorder.
    ScratchInstallation installation{QStringLiteral("2014")};
    ScopedScriptedMessages messages;
};

TEST_F(DataModule, ConnectsBothExercisesToTheirOwnFilesAndDisconnectsWhenDestroyed)
{
    build({2014, 2013});
    {
        Tdm module;
        // While the module lives, dm points at it; the check after the block shows that
        // destruction clears it.
        EXPECT_EQ(dm, &module);
        EXPECT_TRUE(module.qrCliente.isActive());
        // qrCliente was opened on the 2014 fixture, and the value 2014 read from it confirms that.
        EXPECT_EQ(module.qrCliente.asInteger("MEXER"), 2014);
        EXPECT_EQ(openedFile(module.Conexao), installation.databasePath(2014));

        EXPECT_FALSE(module.ConexaoAnt.connected()); // until a previous-exercise dataset opens
        // cdsDESPESA_ANT takes its date range as parameters, and opening it is what attaches
        // ConexaoAnt to the 2013 file.
        module.cdsDESPESA_ANT.params().set(QStringLiteral("DATAINI"), QDate(2013, 1, 1));
        module.cdsDESPESA_ANT.params().set(QStringLiteral("DATAFIM"), QDate(2013, 12, 31));
        module.cdsDESPESA_ANT.open();
        EXPECT_EQ(openedFile(module.ConexaoAnt), installation.databasePath(2013));

        module.qrAux_Atual.setCommandText(QStringLiteral("SELECT COUNT(*) AS TOT FROM CADCLI"));
        module.qrAux_Atual.open();
        EXPECT_EQ(module.qrAux_Atual.asInteger("TOT"), 1);
        EXPECT_TRUE(messages.shown().empty());
    }
    // Destruction clears dm and detaches from 2013, leaving nothing else attached to that file.
    EXPECT_EQ(dm, nullptr);
    EXPECT_EQ(testing::otherAttachments(installation.databasePath(2013)), 0);
}

TEST_F(DataModule, EveryConnectRunsTheHandlerAgain)
{
    build({2014});
    Tdm module;
    // After a disconnect, reopening a dataset connects again, and the checks made on each connect
    // pass while the file is there.
    module.Conexao.disconnect();
    module.qrCliente.close();
    module.qrCliente.open();
    EXPECT_TRUE(module.Conexao.connected());

    // Only the start-up's check ends the module: a later connect that fails ends the operation
    // that needed it with the reason, and the module stays open for another try.
    module.Conexao.disconnect();
    module.qrCliente.close();
    // With the file renamed away, the next connect fails with the engine's reason. Standard error
    // is captured so the engine's report stays out of the test output.
    QFile::rename(installation.databasePath(2014), installation.databasePath(2014) + QStringLiteral(".old"));
    ::testing::internal::CaptureStderr();
    try {
        module.qrCliente.open();
        FAIL() << "no error";
    } catch (const DatabaseUnreachable& unreachable) {
        // The text is built from a fixed prefix, the quoted path, the engine's reason, and a
        // closing sentence telling the user the system stays open.
        EXPECT_TRUE(unreachable.text().startsWith(QStringLiteral("Não foi possível conectar à base de dados do "
                                                                 "exercício atual \"")
                                                  + installation.databasePath(2014) + QStringLiteral("\": ")))
            << unreachable.text().toStdString();
        EXPECT_TRUE(unreachable.text().contains(QStringLiteral("No such file or directory")));
        EXPECT_TRUE(unreachable.text().endsWith(QStringLiteral("O sistema continua aberto: tente de novo quando a "
                                                               "base de dados estiver acessível.")));
    }
    ::testing::internal::GetCapturedStderr();
    // Unlike the check at start-up, a failed later connect shows no box and asks for no
    // termination.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(module.terminationRequested());

    // Once the file is back, the same module reconnects without being rebuilt.
    QFile::rename(installation.databasePath(2014) + QStringLiteral(".old"), installation.databasePath(2014));
    module.qrCliente.open();
    EXPECT_EQ(module.qrCliente.asInteger("MEXER"), 2014);
}

// An attachment lost during an operation ends it; the other exercise's attachment is not trusted
// either, so the next operation connects both afresh.
TEST_F(DataModule, ALossOnEitherExerciseConnectsBothAfresh)
{
    build({2014, 2013});
    Tdm module;
    // Each pass cuts one attachment: first the current exercise's, then the previous one's.
    for (Connection* victim : {&module.Conexao, &module.ConexaoAnt}) {
        // Both datasets are used first so that both connections are attached before the cut, as
        // the ASSERT checks.
        sumsOfYear(module.cdsSUB_ANT, 2013);
        const auto sums = sumsOfYear(module.cdsSUB, 2014);
        ASSERT_TRUE(module.ConexaoAnt.connected());
        testing::cutAttachment(*victim);
        // The dataset whose connection was cut is the one whose next use throws ConnectionLost.
        SqlDataSet& used = victim == &module.Conexao ? module.cdsSUB : module.cdsSUB_ANT;
        EXPECT_THROW(sumsOfYear(used, victim == &module.Conexao ? 2014 : 2013), ConnectionLost);
        // After the loss, both connections are dropped, not only the one that was cut.
        EXPECT_FALSE(module.Conexao.connected());
        EXPECT_FALSE(module.ConexaoAnt.connected());
        // The current dataset then reconnects and returns the same sums as before the cut.
        EXPECT_EQ(sumsOfYear(module.cdsSUB, 2014), sums);
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The module waits for the user while both attachments die: the event loop's wait tells both
// connections to check first, and the next operation works without a word.
TEST_F(DataModule, AttachmentsThatDiedWhileTheModuleWasIdleAreReplacedWithoutAWord)
{
    build({2014, 2013});
    int argc = 1;
    char name[] = "test_data";
    char* argv[] = {name, nullptr};
    // The event loop below needs an application object.
    QCoreApplication application(argc, argv);
    Tdm module;
    const auto current = sumsOfYear(module.cdsSUB, 2014);
    const auto previous = sumsOfYear(module.cdsSUB_ANT, 2013);
    testing::cutAttachment(module.Conexao);
    testing::cutAttachment(module.ConexaoAnt);

    // Running the event loop for 20 ms gives the module an idle wait after both attachments were
    // cut. The sums afterwards must match the ones taken before, with no message shown.
    QEventLoop idle;
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();

    EXPECT_EQ(sumsOfYear(module.cdsSUB, 2014), current);
    EXPECT_EQ(sumsOfYear(module.cdsSUB_ANT, 2013), previous);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DataModule, AMissingPreviousExerciseIsReportedAtEveryAttemptAndTheOpenFails)
{
    build({2014});
    Tdm module;
    // Two attempts show that the report comes at each open, not just the first. Each open fails
    // with an Error reading "Operation aborted", not with a silent Abort.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(failureOf(module.cdsSUB_ANT), QStringLiteral("Operation aborted"));

    EXPECT_EQ(messages.texts(), (QStringList{kMissingPrevious, kMissingPrevious}));
    EXPECT_EQ(messages.shown().at(0).icon, MessageIcon::Information);
    EXPECT_FALSE(module.ConexaoAnt.connected());
    EXPECT_FALSE(module.cdsSUB_ANT.isActive());
    // A missing previous exercise does not end the module, unlike a missing current one.
    EXPECT_FALSE(module.terminationRequested());
}

TEST_F(DataModule, AMissingCurrentExerciseEndsTheModuleWithoutAttemptingTheConnection)
{
    // A password is set in the environment only to check that it never shows up in the report
    // written to standard error.
    qputenv("QORA_DB_PASSWORD", "segredo-do-administrador");
    ::testing::internal::CaptureStderr();
    int terminations = 0;
    // The constructor takes the termination callback, which here counts its calls. No database was
    // built, so the current exercise is missing.
    Tdm module([&] { ++terminations; });
    const QString report = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
    qunsetenv("QORA_DB_PASSWORD");

    // Standard error tells an administrator where the module looked and the engine's reason.
    EXPECT_TRUE(report.contains(QStringLiteral("\"") + installation.databasePath(2014) + QStringLiteral("\"")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("No such file or directory"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("segredo"))) << report.toStdString();

    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(module.terminationRequested());
    ASSERT_EQ(messages.shown().size(), 1u); // the module's own words, and nothing from the client
    EXPECT_EQ(messages.shown()[0].text, kMissingCurrent);
    EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("Erro na Base de Dados"));
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Error);
    // The module never attached, and qrCliente stayed closed.
    EXPECT_FALSE(module.Conexao.connected());
    EXPECT_FALSE(module.qrCliente.isActive());
}

// The health expense allocations of both exercises, replaced by a few that show each rule.
const QStringList kAllocations{
    QStringLiteral("DELETE FROM DESPAG"), QStringLiteral("DELETE FROM DESLIQ"), QStringLiteral("DELETE FROM DESPES"),
    QStringLiteral("DELETE FROM DESALT"), QStringLiteral("DELETE FROM DESDIS"),
    QStringLiteral("INSERT INTO TABEMPRESA (EMPRESA, NOME) VALUES (901, 'UM')"),
    QStringLiteral("INSERT INTO TABEMPRESA (EMPRESA, NOME) VALUES (902, 'DOIS')"),
    QStringLiteral("INSERT INTO TABCATEC VALUES ('9.1', 'SEM CODIGO A', NULL)"),
    QStringLiteral("INSERT INTO TABCATEC VALUES ('9.2', 'SEM CODIGO B', NULL)"),
    QStringLiteral("INSERT INTO TABCATEC VALUES ('9.3', 'PESSOAL', '3319011')"),
    // FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (1, 901, '10301', '301', '9.1', 'N', 100.10)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (2, 901, '10301', '301', '9.2', 'N', 200.20)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (3, 901, '10302', '302', '9.3', 'N', 0.57)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (4, 902, '10302', '302', '9.3', 'N', 1.00)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (5, 902, '10302', '302', '9.3', 'X', 50.00)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (6, 902, '10302', '302', '9.3', 'S', 70.00)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (7, 902, '10302', '302', '9.3', NULL, 90.00)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                   "VALUES (8, 901, '04122', '122', '9.3', 'N', 999.00)"),
    QStringLiteral("INSERT INTO DESALT (CODIGO, FICHA, DTLAN, VALOR) VALUES (1, 3, '2013-05-01', 10.00)"),
    QStringLiteral("INSERT INTO DESPES (EMPENHO, FICHA, CATEC, DTEMP, VALOR) VALUES (1, 5, '9.3', '2013-03-01', 20.00)"),
};

using Rows = std::vector<std::vector<Value>>;

TEST_F(DataModule, TheDesignedExpenseTextsSumTheHealthAllocationsPerEntityAndCode)
{
    build({2014, 2013});
    Tdm module;
    // The same rows go into both exercises, so each dataset's rule is seen against the same data.
    for (const QString& statement : kAllocations) {
        module.Conexao.execute(statement);
        module.ConexaoAnt.execute(statement);
    }
    // A default Value is the null expected for a category that has no code.
    const Value none;

    // Previous exercise: only allocations marked 'N'; the 'X' one and its commitment stay out.
    EXPECT_EQ(sumsOfYear(module.cdsDESPESA_ANT, 2013),
              (Rows{{Value(901), none, Value(300.30), Value(0.0), Value(0.0), Value(0.0)},
                    {Value(901), Value("3319011"), Value(10.57), Value(0.0), Value(0.0), Value(0.0)},
                    {Value(902), Value("3319011"), Value(1.0), Value(0.0), Value(0.0), Value(0.0)}}));
    // Per entity and subfunction, 901/301 is 100.10 + 200.20 = 300.30, and 901/302 is 0.57 plus
    // the 10.00 alteration of ficha 3, giving 10.57. 902/302 takes fichas 4 and 5 (1.00 + 50.00 =
    // 51.0) together with ficha 5's 20.00 commitment. Fichas 6 ('S') and 7 (NULL) stay out, and so
    // does ficha 8, whose function is 04122.
    EXPECT_EQ(sumsOfYear(module.cdsSUB_ANT, 2013),
              (Rows{{Value(901), Value("301"), Value(300.30), Value(0.0), Value(0.0), Value(0.0)},
                    {Value(901), Value("302"), Value(10.57), Value(0.0), Value(0.0), Value(0.0)},
                    {Value(902), Value("302"), Value(51.0), Value(20.0), Value(0.0), Value(0.0)}}));
    // Current exercise: the initial appropriation of every allocation not marked 'S'.
    EXPECT_EQ(sumsOfYear(module.cdsDESPESA, 2014),
              (Rows{{Value(901), none, Value(300.30)},
                    {Value(901), Value("3319011"), Value(0.57)},
                    {Value(902), Value("3319011"), Value(51.0)}}));
    // The current exercise leaves out ficha 3's 10.00 alteration, so 901/302 is just 0.57. 902/302
    // is again 1.00 + 50.00, and the 999.00 of function 04122 stays out.
    EXPECT_EQ(sumsOfYear(module.cdsSUB, 2014),
              (Rows{{Value(901), Value("301"), Value(300.30)},
                    {Value(901), Value("302"), Value(0.57)},
                    {Value(902), Value("302"), Value(51.0)}}));
}

} // namespace
} // namespace siops
