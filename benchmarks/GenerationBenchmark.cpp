// Generation runs over the large synthetic municipality, run by the generation windows themselves
// (offscreen), so that their status lists and gauges are those the user sees:
//  - the annual consolidated revenue branch alone;
//  - the whole annual consolidated run, revenue, expense and sub-function branches;
//  - the whole bimonthly consolidated run of the sixth bimester.
// Each prints the whole click, from pressing "Gerar Arquivos" to the success message (the count
// queries, the settings and the wait window included); the time its branches spent opening
// their sums (query and fetch); the time they spent in everything else (the code lists,
// matching, dataset edits, packet saves, the import files, status and gauges); and the ratio of
// the two, taken run by run. The same runs over a municipality twice as large, with code lists
// twice as long, tell whether everything else grows with the size and no faster.
//
//   bench_generation [runs] [--scale <factor>]
//       runs: default 5; each figure is the median of the runs with their range, so that a
//       moment of load from elsewhere on the machine does not decide it;
//       --scale: also times a municipality <factor> times the large one (code lists to match),
//       and how its database time and its everything else grew against the large one.
//
// SIOPS_BENCH_FOLDER=<dir> keeps the databases there between runs (built once); otherwise they
// live in a temporary folder. SIOPS_BENCH_SAMPLES=1 prints every run's figures as well.
#include "Timing.h"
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

using bench::Spread;

double seconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double>(time).count();
}

// The runs of one scenario, in seconds, run by run.
struct Figures {
    std::vector<double> wholeClick;
    std::vector<double> queryAndFetch;
    std::vector<double> everythingElse;

    std::vector<double> shares() const
    {
        std::vector<double> share;
        for (std::size_t i = 0; i < queryAndFetch.size(); ++i)
            share.push_back(everythingElse[i] / queryAndFetch[i]);
        return share;
    }
};

// Notes when the success message is shown: the end of the click as the user sees it.
class SuccessClock : public ScopedScriptedMessages {
public:
    MessageAnswer show(const Message& message) override
    {
        if (message.text == QLatin1String("Arquivos Gerados Com Sucesso!"))
            shownAt = bench::Clock::now();
        return ScopedScriptedMessages::show(message);
    }
    bench::Clock::time_point shownAt;
};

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

    SuccessClock& success = dynamic_cast<SuccessClock&>(messages());
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        const auto queryBefore = window->run().queryAndFetchTime();
        const auto branchBefore = window->run().branchTime();
        const auto pressed = bench::Clock::now();
        window->btnGeraArq->click();
        const double query = seconds(window->run().queryAndFetchTime() - queryBefore);
        figures.wholeClick.push_back(seconds(success.shownAt - pressed));
        figures.queryAndFetch.push_back(query);
        figures.everythingElse.push_back(seconds(window->run().branchTime() - branchBefore) - query);
        if (qEnvironmentVariableIsSet("SIOPS_BENCH_SAMPLES"))
            std::printf("    run %d: whole click %.3f s, query and fetch %.3f s, everything else %.3f s\n", i + 1,
                        figures.wholeClick.back(), query, figures.everythingElse.back());
    }
    return figures;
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
    fixture::writeLargeCodeLists(RETORNA_CAMINHO(QStringLiteral("TD")), fixture::LargeOptions::times(factor));
    const QString output = root.filePath(QStringLiteral("SIOPS")) + u'/';
    QDir().mkpath(output);
    // The databases were just written; their pages go to disk now rather than under the runs,
    // whose file syncs would otherwise wait behind them.
    ::sync();

    SuccessClock messages;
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
    const Spread share = bench::spreadOf(f.shares());
    std::printf("  %s\n    whole click %s s   query and fetch %s s   everything else %s s   "
                "everything else / query and fetch %s %%\n",
                what, text(bench::spreadOf(f.wholeClick), 3).c_str(), text(bench::spreadOf(f.queryAndFetch), 3).c_str(),
                text(bench::spreadOf(f.everythingElse), 3).c_str(),
                text(Spread{100 * share.median, 100 * share.low, 100 * share.high}).c_str());
}

double medianOf(const std::vector<double>& runs)
{
    return bench::spreadOf(runs).median;
}

const char* const kScenarios[3] = {"annual consolidated, revenue branch", "annual consolidated, three branches",
                                   "bimonthly consolidated, three branches"};

// How a larger municipality's figures grew against the large one's, by the medians.
void printGrowth(const char* title, const Municipality& larger, const Municipality& large)
{
    std::printf("%s\n", title);
    for (int s = 0; s < 3; ++s) {
        const Figures& a = larger.figures[s];
        const Figures& b = large.figures[s];
        std::printf("  %-42s whole click %.2f   query and fetch %.2f   everything else %.2f\n", kScenarios[s],
                    medianOf(a.wholeClick) / medianOf(b.wholeClick), medianOf(a.queryAndFetch) / medianOf(b.queryAndFetch),
                    medianOf(a.everythingElse) / medianOf(b.everythingElse));
    }
}

void printMunicipality(const char* title, const Municipality& municipality)
{
    std::printf("%s\n", title);
    for (int s = 0; s < 3; ++s)
        print(kScenarios[s], municipality.figures[s]);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype scaleAt = arguments.indexOf(QStringLiteral("--scale"));
    const double scale = scaleAt > 0 ? arguments.value(scaleAt + 1).toDouble() : 0;
    const int runs = argc > 1 && scaleAt != 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("SIOPS_BENCH_FOLDER");
    const QDir root(kept.isEmpty() ? temporary.path() : kept);
    RegionalSettings brazil;
    const ScopedRegionalSettings regional(brazil);

    const Municipality large = timeMunicipality(root, 1, runs);
    const Municipality twice = timeMunicipality(root, 2, runs);

    const fixture::LargeOptions size;
    std::printf("Large municipality (%d revenue accounts, %d expense allocations), median (range) of %d runs:\n",
                size.revenueAccounts, size.expenseAllocations, runs);
    printMunicipality("", large);
    printMunicipality("Twice as large, code lists twice as long:", twice);
    printGrowth("Twice as large / large (medians):", twice, large);
    if (scale > 0) {
        const Municipality larger = timeMunicipality(root, scale, runs);
        const QByteArray title = QStringLiteral("%1 times as large, code lists to match:").arg(scale).toLatin1();
        printMunicipality(title.constData(), larger);
        const QByteArray growth = QStringLiteral("%1 times as large / large (medians):").arg(scale).toLatin1();
        printGrowth(growth.constData(), larger, large);
    }
    return 0;
}
