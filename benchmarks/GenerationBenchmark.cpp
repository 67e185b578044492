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
//   bench_generation [repetitions]   (default 3; each figure is the fastest repetition's)
//
// SIOPS_BENCH_FOLDER=<dir> keeps the databases there between runs (built once); otherwise they
// live in a temporary folder. SIOPS_BENCH_SAMPLES=1 prints every repetition's figures as well.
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
    double queryAndFetch = 1e300; // seconds
    double everythingElse = 1e300;

    void keepFastest(double query, double rest)
    {
        queryAndFetch = std::min(queryAndFetch, query);
        everythingElse = std::min(everythingElse, rest);
    }
};

enum class Scenario { AnnualRevenue, Annual, Bimonthly };

// One run in a new window, as the user starts it: consolidated figures into the output folder.
void runOnce(Tdm& module, Scenario scenario, const QString& output, Figures& figures)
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

    window->btnGeraArq->click();

    const double database = seconds(window->run().queryAndFetchTime());
    const double rest = seconds(window->run().branchTime()) - database;
    if (qEnvironmentVariableIsSet("SIOPS_BENCH_SAMPLES"))
        std::printf("    sample: query and fetch %.3f s, everything else %.3f s\n", database, rest);
    figures.keepFastest(database, rest);
}

struct Municipality {
    Figures figures[3]; // by Scenario
};

// Builds (or finds) the two exercises of a municipality `factor` times the large one and times
// every scenario on it.
Municipality timeMunicipality(const QDir& root, double factor, int repetitions)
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
            for (int i = 0; i < repetitions; ++i)
                runOnce(module, scenario, output, municipality.figures[int(scenario)]);
    }
    const qsizetype successes = messages.texts().count(QStringLiteral("Arquivos Gerados Com Sucesso!"));
    if (successes != 3 * repetitions) {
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
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("SIOPS_BENCH_FOLDER");
    const QDir root(kept.isEmpty() ? temporary.path() : kept);
    RegionalSettings brazil;
    const ScopedRegionalSettings regional(brazil);

    const Municipality large = timeMunicipality(root, 1, repetitions);
    const Municipality twice = timeMunicipality(root, 2, repetitions);

    const fixture::LargeOptions size;
    std::printf("Large municipality (%d revenue accounts, %d expense allocations), fastest of %d:\n",
                size.revenueAccounts, size.expenseAllocations, repetitions);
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
