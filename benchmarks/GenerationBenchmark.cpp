// Generation runs over the large synthetic municipality, run by the generation windows themselves
// (offscreen), so that their status lists and gauges are those the user sees:
//  - the annual consolidated revenue branch alone;
//  - the whole annual consolidated run, revenue, expense and sub-function branches;
//  - the whole bimonthly consolidated run of the sixth bimester.
// Each prints the time its branches spent opening their sums (query and fetch) and the time they
// spent in everything else (the code lists, matching, dataset edits, packet saves, the import
// files, status and gauges), and their ratio. The same runs over a municipality twice as large
// tell whether everything else grows with the size and no faster.
//
//   bench_generation [runs]   (default 5; each figure is the median of the runs, so that a
//                             moment of load from elsewhere on the machine does not decide it)
//
// SIOPS_BENCH_FOLDER=<dir> keeps the databases there between runs (built once); otherwise they
// live in a temporary folder. SIOPS_BENCH_SAMPLES=1 prints every run's figures as well.
#include "builder/CodeLists.h"
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/RegionalSettings.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "generation/UGeraAnual.h"
#include "generation/UGeraBimestral.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace siops;

namespace {

// The bimonthly run is refused for 2014, so both runs report 2016 (and the annual one 2015).
constexpr int kYear = 2016;
constexpr int kSixthBimester = 5;

double seconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double>(time).count();
}

struct Figures {
    double queryAndFetch = 0; // seconds, median of the runs
    double everythingElse = 0;
};

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

enum class Scenario { AnnualRevenue, Annual, Bimonthly };

// Several runs in one window, as the user starts them: consolidated figures into the output
// folder, the generation datasets kept from one run to the next as the window keeps them.
Figures timeScenario(Tdm& module, Scenario scenario, const QString& output, int runs)
{
    std::unique_ptr<TfrmGerar> window;
    if (scenario == Scenario::Bimonthly) {
        auto bimonthly = std::make_unique<TfrmGerarBimestral>(module);
        bimonthly->show();
        bimonthly->cboReferencia->setCurrentIndex(kSixthBimester);
        bimonthly->edVersao->setText(QStringLiteral("2.1.0"));
        window = std::move(bimonthly);
    } else {
        window = std::make_unique<TfrmGerarAnual>(module);
        window->show();
    }
    window->edIBGE->setText(QStringLiteral("420540"));
    window->edCaminho->setText(output);
    window->edEmpresa->clear();
    window->chReceitas->setChecked(true);
    window->chDespesas->setChecked(scenario != Scenario::AnnualRevenue);

    std::vector<double> database, rest;
    for (int i = 0; i < runs; ++i) {
        const auto queryBefore = window->run().queryAndFetchTime();
        const auto branchBefore = window->run().branchTime();
        window->btnGeraArq->click();
        const double query = seconds(window->run().queryAndFetchTime() - queryBefore);
        database.push_back(query);
        rest.push_back(seconds(window->run().branchTime() - branchBefore) - query);
        if (qEnvironmentVariableIsSet("SIOPS_BENCH_SAMPLES"))
            std::printf("    run %d: query and fetch %.3f s, everything else %.3f s\n", i + 1, database.back(), rest.back());
    }
    return {median(database), median(rest)};
}

struct Municipality {
    Figures figures[3]; // by Scenario
};

// Builds (or finds) the two exercises of a municipality `factor` times the large one and times
// every scenario on it.
Municipality timeMunicipality(const QDir& root, double factor, int runs)
{
    const QString data = root.filePath(QStringLiteral("Dados%1").arg(factor)) + u'/';
    const bool kept = qEnvironmentVariableIsSet("SIOPS_BENCH_FOLDER");
    for (const int exercise : {kYear, kYear - 1}) {
        const QString folder = data + QStringLiteral("ARQ%1").arg(exercise);
        if (!kept || !QFile::exists(folder + u'/' + fixture::databaseFileName(exercise))) {
            std::printf("building the database of %d, %gx the large municipality...\n", exercise, factor);
            fixture::createYearDatabase(folder, exercise, fixture::LargeOptions::times(factor));
        }
    }
    fixture::writeQoraIni(root.path(), data, kYear);
    setExecutableFolder(root.path() + u'/');
    fixture::writeLargeCodeLists(RETORNA_CAMINHO(QStringLiteral("TD")));
    const QString output = root.filePath(QStringLiteral("SIOPS")) + u'/';
    QDir().mkpath(output);
    // The databases were just written; their pages go to disk now rather than under the runs,
    // whose file syncs would otherwise wait behind them.
    ::sync();

    ScopedScriptedMessages messages;
    Municipality municipality;
    {
        Tdm module;
        for (const Scenario scenario : {Scenario::AnnualRevenue, Scenario::Annual, Scenario::Bimonthly})
            municipality.figures[int(scenario)] = timeScenario(module, scenario, output, runs);
    }
    const qsizetype successes = messages.texts().count(QStringLiteral("Arquivos Gerados Com Sucesso!"));
    if (successes != 3 * runs) {
        std::fprintf(stderr, "a run did not end with success: %s\n", qPrintable(messages.texts().join(u'|')));
        std::exit(1);
    }
    setExecutableFolder(QString());
    return municipality;
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-42s query and fetch %7.3f s   everything else %6.3f s   ratio %4.1f%%\n", what,
                f.queryAndFetch, f.everythingElse, 100.0 * f.everythingElse / f.queryAndFetch);
}

const char* const kScenarios[3] = {"annual consolidated, revenue branch", "annual consolidated, three branches",
                                   "bimonthly consolidated, three branches"};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("SIOPS_BENCH_FOLDER");
    const QDir root(kept.isEmpty() ? temporary.path() : kept);
    RegionalSettings brazil;
    const ScopedRegionalSettings regional(brazil);

    const Municipality large = timeMunicipality(root, 1, runs);
    const Municipality twice = timeMunicipality(root, 2, runs);

    const fixture::LargeOptions size;
    std::printf("Large municipality (%d revenue accounts, %d expense allocations), median of %d runs:\n",
                size.revenueAccounts, size.expenseAllocations, runs);
    for (int s = 0; s < 3; ++s)
        print(kScenarios[s], large.figures[s]);
    std::printf("Twice as large:\n");
    for (int s = 0; s < 3; ++s)
        print(kScenarios[s], twice.figures[s]);
    std::printf("Everything else, twice as large / large:\n");
    for (int s = 0; s < 3; ++s)
        std::printf("  %-42s %.2f\n", kScenarios[s], twice.figures[s].everythingElse / large.figures[s].everythingElse);
    return 0;
}
