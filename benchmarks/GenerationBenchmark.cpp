// The annual consolidated revenue branch over the large synthetic municipality, run by the
// annual window itself (offscreen), so that its status list and gauges are those the user
// sees. Prints the time the branch spent opening its sums (query and fetch) and the time it
// spent in everything else (the code list, matching, dataset edits, packet saves, the import
// file, status and gauges), and their ratio.
#include "builder/CodeLists.h"
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/RegionalSettings.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "generation/UGeraAnual.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace siops;

namespace {

double seconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double>(time).count();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int year = 2014;
    // SIOPS_BENCH_FOLDER keeps the databases between runs (built there once); otherwise they
    // live in a temporary folder.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("SIOPS_BENCH_FOLDER");
    const QDir root(kept.isEmpty() ? temporary.path() : kept);
    const QString data = root.filePath(QStringLiteral("Dados")) + u'/';
    for (const int exercise : {year, year - 1}) {
        const QString folder = data + QStringLiteral("ARQ%1").arg(exercise);
        if (kept.isEmpty() || !QFile::exists(folder + u'/' + fixture::databaseFileName(exercise))) {
            std::printf("building the large municipality's database of %d...\n", exercise);
            fixture::createYearDatabase(folder, exercise, fixture::Size::Large);
        }
    }
    fixture::writeQoraIni(root.path(), data, year);
    setExecutableFolder(root.path() + u'/');
    fixture::writeLargeCodeLists(RETORNA_CAMINHO(QStringLiteral("TD")));
    QDir().mkpath(root.filePath(QStringLiteral("SIOPS")));

    ScopedScriptedMessages messages;
    RegionalSettings brazil;
    const ScopedRegionalSettings regional(brazil);
    Tdm module;
    TfrmGerarAnual window(module);
    window.show();
    window.edIBGE->setText(QStringLiteral("420540"));
    window.edCaminho->setText(root.filePath(QStringLiteral("SIOPS")) + u'/');
    window.chDespesas->setChecked(false);

    // Several runs in the one process; the median of each figure stands for them, so that a
    // moment of load from elsewhere on the machine does not decide the result.
    constexpr int runs = 5;
    std::vector<double> database, rest;
    for (int i = 0; i < runs; ++i) {
        const auto queryBefore = window.run().queryAndFetchTime();
        const auto branchBefore = window.run().branchTime();
        window.btnGeraArq->click();
        const double query = seconds(window.run().queryAndFetchTime() - queryBefore);
        database.push_back(query);
        rest.push_back(seconds(window.run().branchTime() - branchBefore) - query);
        std::printf("run %d: query and fetch %.3f s, everything else %.3f s\n", i + 1, database.back(), rest.back());
    }
    const auto median = [](std::vector<double> figures) {
        std::sort(figures.begin(), figures.end());
        return figures[figures.size() / 2];
    };
    std::printf("messages: %s\n", qPrintable(messages.texts().join(u'|')));
    std::printf("revenue rows: %d\n", window.data.cdsGERAR_REC.recordCount());
    std::printf("query and fetch (median): %.3f s\n", median(database));
    std::printf("everything else (median): %.3f s\n", median(rest));
    std::printf("ratio everything else / query and fetch: %.1f%%\n", 100.0 * median(rest) / median(database));
    setExecutableFolder(QString());
    return 0;
}
