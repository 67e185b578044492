// Outages of the test run's Firebird server while the module works with it: a restart while the
// module sits idle, a crash in the middle of a generation run, a server stopped while the
// relationship editor holds unsaved changes, and an attachment cut in the middle of a run.
// Each case stops, kills or restarts the server, so the group runs one case at a time.

#include "ClientServer.h"
#include "RunHarness.h"
#include "ScratchDatabase.h"
#include "core/RegionalSettings.h"
#include "core/db/ProductLogin.h"
#include "data/Udm.h"
#include "generation/logic/GenerationRun.h"
#include "relationship/URelacionar.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <map>

namespace siops {
namespace {

using testing::fileBytes;
using testing::RecordingView;

const QString kInterrupted = QStringLiteral("A geração dos arquivos foi interrompida.\n");
const QString kLost = QStringLiteral("A conexão com a base de dados foi perdida");

class ServerOutage : public testing::ClientServer {
protected:
    void SetUp() override
    {
        ClientServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        module = std::make_unique<Tdm>();
        run = std::make_unique<GenerationRun>(RunKind::Anual, *module, data, view);
        options.caminho = output.path() + QStringLiteral("/");
        options.ibge = QStringLiteral("420540");
    }

    void TearDown() override
    {
        run.reset();
        module.reset();
        ClientServer::TearDown();
    }

    // The collector files in the output folder, each with its bytes.
    std::map<QString, QByteArray> collectorFiles() const
    {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(output.path()).entryList(QDir::Files))
            files[name] = fileBytes(output.path() + QStringLiteral("/") + name);
        return files;
    }

    // Runs "Gerar Arquivos"; the text of the error it ended with, empty when it ended without one.
    QString generate()
    {
        try {
            run->run(options);
        } catch (const Error& error) {
            return error.text();
        }
        return {};
    }

    ScopedRegionalSettings regional{testing::brazilianSettings()};
    QTemporaryDir output;
    std::unique_ptr<Tdm> module;
    GenerationDataSets data;
    RecordingView view;
    std::unique_ptr<GenerationRun> run;
    GenerationOptions options;
};

QStringList success()
{
    return {run_messages::kSucesso};
}

TEST_F(ServerOutage, AServerRestartedWhileTheModuleIsIdleCostsNothing)
{
    ASSERT_EQ(generate(), QString());
    const auto first = collectorFiles();
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(messages.texts(), success());

    serverCommand("restart");
    sitIdle();
    messages.clear();
    QDir(output.path()).removeRecursively();
    QDir().mkpath(output.path());

    EXPECT_EQ(generate(), QString());
    EXPECT_EQ(messages.texts(), success());
    EXPECT_EQ(collectorFiles(), first);
}

TEST_F(ServerOutage, AServerKilledDuringARunEndsItAndTheNextPressWorks)
{
    int passes = 0;
    view.onMessages = [&] {
        if (++passes == 1)
            serverCommand("kill");
    };
    const QString interrupted = generate();
    EXPECT_TRUE(interrupted.startsWith(kInterrupted + kLost)) << interrupted.toStdString();
    EXPECT_TRUE(interrupted.endsWith(QStringLiteral("Nenhum arquivo do coletor foi gravado nesta geração.")))
        << interrupted.toStdString();
    EXPECT_TRUE(collectorFiles().empty());

    waitForServer();
    view.onMessages = nullptr;
    messages.clear();
    EXPECT_EQ(generate(), QString());
    EXPECT_EQ(messages.texts(), success());
    EXPECT_EQ(collectorFiles().size(), 3u);
}

TEST_F(ServerOutage, AnAttachmentCutDuringARunNamesTheFilesTheRunWrote)
{
    int passes = 0;
    view.onMessages = [&] {
        // After the revenue branch wrote its file and the expense branch's first pass: the
        // second pass reads the current exercise.
        if (++passes == 3)
            testing::cutAttachment(module->Conexao);
    };
    const QString interrupted = generate();
    const QString revenueFile = options.caminho + QStringLiteral("EXP_03_M420540_1302000_Receita_Adm_Direta.IMPT");
    EXPECT_TRUE(interrupted.startsWith(kInterrupted + kLost)) << interrupted.toStdString();
    EXPECT_TRUE(interrupted.endsWith(QStringLiteral("(o conjunto está incompleto; os demais arquivos da pasta são de "
                                                    "gerações anteriores):\n")
                                     + revenueFile))
        << interrupted.toStdString();
    EXPECT_EQ(collectorFiles().size(), 1u);
    EXPECT_TRUE(messages.texts().isEmpty());

    view.onMessages = nullptr;
    EXPECT_EQ(generate(), QString());
    EXPECT_EQ(messages.texts(), success());
}

// The relationship editor with a cleared code pending when the server stops: the save says why
// it could not connect, the module and the editor stay open with the change still pending, and
// a save after the restart commits it.
TEST_F(ServerOutage, AServerStoppedDuringAnEditorSessionKeepsThePendingChanges)
{
    TFRelacionar editor(*module);
    prepareRelacionar(editor, relacionarKind(RelacionarTipo::Receita));
    editor.show();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    SqlDataSet& page = editor.cdsRECEITA;
    for (page.first(); !page.eof() && page.isNull("CONTA_SIOPS"); page.next()) {
    }
    ASSERT_FALSE(page.eof());
    const Value ficha = page.value("FICHA");
    const std::string code = page.asString("CONTA_SIOPS");
    editor.LimparaCampo1->trigger();
    ASSERT_EQ(page.changeCount(), 1);

    serverCommand("stop");
    sitIdle();
    editor.btnOK->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(
        QStringLiteral("Não foi possível conectar à base de dados do exercício atual \"") + currentDatabase()))
        << messages.texts().at(0).toStdString();
    EXPECT_TRUE(messages.texts().at(0).contains(QStringLiteral("O sistema continua aberto")));
    EXPECT_FALSE(module->terminationRequested());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(page.changeCount(), 1);

    serverCommand("restart");
    sitIdle();
    messages.clear();
    editor.btnOK->click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]")});
    EXPECT_EQ(page.changeCount(), 0);

    Connection reader;
    reader.params() = productLogin(currentDatabase());
    SqlParams key;
    key.set(QStringLiteral("FICHA"), ficha);
    EXPECT_EQ(reader.select(QStringLiteral("SELECT CONTA_SIOPS FROM RECDIS WHERE FICHA = :FICHA"), key).rows.at(0).at(0),
              Value());
    key.set(QStringLiteral("CODE"), code);
    reader.execute(QStringLiteral("UPDATE RECDIS SET CONTA_SIOPS = :CODE WHERE FICHA = :FICHA"), key);
}

} // namespace
} // namespace siops
