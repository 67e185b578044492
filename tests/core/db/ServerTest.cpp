// The module's connections, datasets and saves against the test run's Firebird server.

#include "ClientServer.h"
#include "ScratchDatabase.h"
#include "ScratchInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/base/MessageService.h"
#include "core/db/ProductLogin.h"
#include "core/db/Provider.h"
#include "data/Udm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace siops {
namespace {

using Rows = std::vector<std::vector<Value>>;
using testing::ClientServer;
using testing::sumsOfYear;

// The path of a "host/port:path" location as the server names the file.
QString onServer(const QString& location)
{
    return location.mid(location.indexOf(u':') + 1);
}

TEST_F(ClientServer, BothConnectionsAttachToTheServerAsHostAndPath)
{
    const QString current = RETORNA_CAMINHO(QStringLiteral("B"));
    const QString previous = RETORNA_CAMINHO(QStringLiteral("BA"));
    // The server of the test run listens on a port of its own: "localhost/<port>:/...".
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^localhost/[0-9]+:/")).match(current).hasMatch())
        << current.toStdString();
    ASSERT_TRUE(current.endsWith(QStringLiteral("/ARQ2014/"))) << current.toStdString();
    ASSERT_EQ(previous, QString(current).replace(QStringLiteral("ARQ2014"), QStringLiteral("ARQ2013")));

    Tdm module;
    EXPECT_EQ(module.qrCliente.asInteger("MEXER"), 2014);
    EXPECT_EQ(module.Conexao.params().database, current + QStringLiteral("QORA2014.FDB"));
    EXPECT_EQ(attachmentOf(module.Conexao),
              (std::vector<Value>{Value("TCPv4"), Value(onServer(current).toStdString() + "QORA2014.FDB")}));

    sumsOfYear(module.cdsSUB_ANT, 2013);
    EXPECT_EQ(module.ConexaoAnt.params().database, previous + QStringLiteral("QORA2013.FDB"));
    EXPECT_EQ(attachmentOf(module.ConexaoAnt),
              (std::vector<Value>{Value("TCPv4"), Value(onServer(previous).toStdString() + "QORA2013.FDB")}));
    EXPECT_TRUE(messages.shown().empty());
}

// The sums of every summing dataset with a text of its own, of both exercises.
std::vector<Rows> everySum(Tdm& module)
{
    return {sumsOfYear(module.cdsDESPESA, 2014), sumsOfYear(module.cdsSUB, 2014),
            sumsOfYear(module.cdsDESPESA_ANT, 2013), sumsOfYear(module.cdsSUB_ANT, 2013)};
}

TEST_F(ClientServer, SummingDatasetsReturnTheRowsOfTheEmbeddedEngine)
{
    std::vector<Rows> fromServer;
    {
        Tdm module;
        fromServer = everySum(module);
    }
    testing::ScratchInstallation embedded;
    for (const int year : {2014, 2013})
        fixture::createYearDatabase(embedded.root() + QStringLiteral("ARQ%1").arg(year), year);
    Tdm module;
    const std::vector<Rows> fromEmbedded = everySum(module);

    ASSERT_EQ(fromServer.size(), fromEmbedded.size());
    for (std::size_t i = 0; i < fromServer.size(); ++i) {
        EXPECT_FALSE(fromServer[i].empty()) << i;
        EXPECT_EQ(fromServer[i], fromEmbedded[i]) << i;
    }
}

// An expense category of one test alone, which no allocation uses, so that the sums the other
// cases read stay as they are: made afresh on the server, related to a SIOPS code on the page
// of a relationship save, and removed afterwards.
class CategoryOnTheServer {
public:
    CategoryOnTheServer(Connection& connection, const char* code)
        : connection_(connection),
          page_(connection, QStringLiteral("SELECT CATEC, CONTA_SIOPS FROM TABCATEC WHERE CATEC = :CATEC"))
    {
        category_.set(QStringLiteral("CATEC"), std::string(code));
        connection.execute(QStringLiteral("DELETE FROM TABCATEC WHERE CATEC = :CATEC"), category_);
        connection.execute(
            QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME, CONTA_SIOPS) VALUES (:CATEC, 'SERVIDOR', NULL)"),
            category_);
        page_.params() = category_;
        page_.open();
        page_.edit();
        page_.setString("CONTA_SIOPS", "3319099");
        page_.post();
    }
    ~CategoryOnTheServer() { fresh().execute(QStringLiteral("DELETE FROM TABCATEC WHERE CATEC = :CATEC"), category_); }

    // Writes the page's change through a provider; the rows refused.
    int apply() { return Provider(connection_, QStringLiteral("TABCATEC"), {"CATEC"}).applyUpdates(page_); }

    // The category's code and name as a new attachment reads them.
    std::vector<Value> stored()
    {
        return fresh()
            .select(QStringLiteral("SELECT CONTA_SIOPS, NOME FROM TABCATEC WHERE CATEC = :CATEC"), category_)
            .rows.at(0);
    }

    const SqlParams& category() const { return category_; }

private:
    Connection& fresh()
    {
        reader_ = std::make_unique<Connection>();
        reader_->params() = connection_.params();
        return *reader_;
    }

    Connection& connection_;
    SqlParams category_;
    SqlDataSet page_;
    std::unique_ptr<Connection> reader_;
};

TEST_F(ClientServer, AProviderSaveCommitsOnTheServer)
{
    Tdm module;
    CategoryOnTheServer category(module.Conexao, "9.9.99.99");
    module.Conexao.startTransaction();
    EXPECT_EQ(category.apply(), 0);
    module.Conexao.commit();
    EXPECT_EQ(category.stored(), (std::vector<Value>{Value("3319099"), Value("SERVIDOR")}));
}

// The attachment is cut while a save runs: the save ends with the lost connection instead of
// counting refused rows, the server keeps nothing of it, and the next save connects afresh.
TEST_F(ClientServer, ASaveWhoseAttachmentIsCutEndsAndRollsBack)
{
    Tdm module;
    CategoryOnTheServer category(module.Conexao, "9.9.99.98");
    module.Conexao.startTransaction();
    module.Conexao.execute(QStringLiteral("UPDATE TABCATEC SET NOME = 'MEIO' WHERE CATEC = :CATEC"), category.category());
    testing::cutAttachment(module.Conexao);

    EXPECT_THROW(category.apply(), ConnectionLost);
    EXPECT_FALSE(module.Conexao.inTransaction());
    EXPECT_EQ(category.stored(), (std::vector<Value>{Value(), Value("SERVIDOR")}));

    module.Conexao.startTransaction();
    EXPECT_EQ(category.apply(), 0);
    module.Conexao.commit();
    EXPECT_EQ(category.stored(), (std::vector<Value>{Value("3319099"), Value("SERVIDOR")}));
}

TEST_F(ClientServer, ACutAttachmentIsLostAndTheNextUseConnectsAfresh)
{
    Tdm module;
    testing::cutAttachment(module.Conexao);
    module.qrAux_Atual.setCommandText(QStringLiteral("SELECT COUNT(*) AS TOT FROM CADCLI"));
    EXPECT_THROW(module.qrAux_Atual.open(), ConnectionLost);
    EXPECT_FALSE(module.Conexao.connected());

    module.qrAux_Atual.open();
    EXPECT_EQ(module.qrAux_Atual.asInteger("TOT"), 1);
    EXPECT_EQ(attachmentOf(module.Conexao).at(0), Value("TCPv4"));
}

// On a server a wrong password, a missing file and a stopped server all show the same box;
// standard error tells the administrator which it was.
TEST_F(ClientServer, AWrongPasswordIsToldOnStandardErrorWithoutThePassword)
{
    qputenv("QORA_DB_PASSWORD", "senha-errada");
    ::testing::internal::CaptureStderr();
    int terminations = 0;
    {
        Tdm module([&] { ++terminations; });
    }
    const QString report = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
    qunsetenv("QORA_DB_PASSWORD");

    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.")});
    EXPECT_TRUE(report.contains(QStringLiteral("\"") + currentDatabase() + QStringLiteral("\""))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("user name and password are not defined"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("senha-errada"))) << report.toStdString();
}

} // namespace
} // namespace siops
