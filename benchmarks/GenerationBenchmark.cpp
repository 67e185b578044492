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
// Beside each scenario's whole click stands the first click of a fresh process, the one a user
// meets every morning: a process of this benchmark of its own (`--first-click <folder>
// <scenario>`) starts up as the module does (application, data module, image lists, main window,
// the generation window opened by its button), lets its event loop wait a moment as the user
// does, presses "Gerar Arquivos" once and then once more. The first click carries what a process
// does only once: the engine's cache holds only the few pages the start-up read, so the pages of
// the sums come from the system's file cache (the warm runs have just read the same files: not
// from the disk, as they may after a restart); the engine loads the tables' and procedures'
// metadata; the annual runs attach the previous exercise's database, which the data module
// opens at its first use; much of the code runs for the first time (mapped in, its calls bound);
// the heap grows; the status list and gauges are drawn for the first time. The process start
// (from the launch to `main`) and the start-up (from `main` to the filled-in window, the user's
// pauses left out) are timed apart and are not in the click. The fresh processes run after the
// warm runs of a municipality, in rounds of one process per scenario, since the embedded engine
// opens a database for one process at a time; their second click is the warm click of the same
// process, and the ratio of the two, taken process by process, is the one that a busy moment of
// the machine touches least.
//
// SIOPS_BENCH_FOLDER=<dir> keeps the databases there between runs (built once); otherwise they
// live in a temporary folder. SIOPS_BENCH_SAMPLES=1 prints every run's figures as well.
#include "Timing.h"
#include "app/SiopsApplication.h"
#include "app/UPrincipalSIOPS.h"
#include "builder/CodeLists.h"
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/RegionalSettings.h"
#include "core/Routines.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "dialogs/UDMImg.h"
#include "generation/UGeraAnual.h"
#include "generation/UGeraBimestral.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One press of "Gerar Arquivos", in seconds.
struct Click {
    double whole = 0;          // from the press to the success message
    double queryAndFetch = 0;  // the branches opening their sums
    double everythingElse = 0; // the rest of the branches' time
};

// The runs of one scenario, in seconds, run by run.
struct Figures {
    std::vector<double> wholeClick;
    std::vector<double> queryAndFetch;
    std::vector<double> everythingElse;

    void add(const Click& click)
    {
        wholeClick.push_back(click.whole);
        queryAndFetch.push_back(click.queryAndFetch);
        everythingElse.push_back(click.everythingElse);
    }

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

// Ends the benchmark unless every click of the process ended with the success message.
void requireSuccesses(const SuccessClock& messages, qsizetype clicks)
{
    if (messages.texts().count(QStringLiteral("Arquivos Gerados Com Sucesso!")) != clicks) {
        std::fprintf(stderr, "a run did not end with success: %s\n", qPrintable(messages.texts().join(u'|')));
        std::exit(1);
    }
}

enum class Scenario { AnnualRevenue, Annual, Bimonthly };
constexpr Scenario kScenarios[3] = {Scenario::AnnualRevenue, Scenario::Annual, Scenario::Bimonthly};

QString outputFolder(const QDir& root)
{
    return root.filePath(QStringLiteral("SIOPS")) + u'/';
}

// What the user types before pressing "Gerar Arquivos": consolidated figures into the output
// folder, and for the bimonthly run the sixth bimester and the collector's version.
void fillIn(TfrmGerar& window, Scenario scenario, const QString& output)
{
    if (auto* bimonthly = qobject_cast<TfrmGerarBimestral*>(&window)) {
        bimonthly->cboReferencia->setCurrentIndex(kSixthBimester);
        bimonthly->edVersao->setText(QStringLiteral("2.1.0"));
    }
    window.edIBGE->setText(QStringLiteral("420540"));
    window.edCaminho->setText(output);
    window.edEmpresa->clear();
    window.chReceitas->setChecked(true);
    window.chDespesas->setChecked(scenario != Scenario::AnnualRevenue);
}

Click pressGerarArquivos(TfrmGerar& window, const SuccessClock& success)
{
    const auto queryBefore = window.run().queryAndFetchTime();
    const auto branchBefore = window.run().branchTime();
    const auto pressed = bench::Clock::now();
    window.btnGeraArq->click();
    const double query = seconds(window.run().queryAndFetchTime() - queryBefore);
    return {seconds(success.shownAt - pressed), query, seconds(window.run().branchTime() - branchBefore) - query};
}

bool printsSamples()
{
    return qEnvironmentVariableIsSet("SIOPS_BENCH_SAMPLES");
}

// Several runs in one window, as the user starts them: consolidated figures into the output
// folder, the generation datasets kept from one run to the next as the window keeps them.
Figures timeScenario(Tdm& module, Scenario scenario, const QString& output, int runs)
{
    std::unique_ptr<TfrmGerar> window;
    if (scenario == Scenario::Bimonthly)
        window = std::make_unique<TfrmGerarBimestral>(module);
    else
        window = std::make_unique<TfrmGerarAnual>(module);
    window->show();
    fillIn(*window, scenario, output);

    const SuccessClock& success = dynamic_cast<SuccessClock&>(messages());
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        const Click click = pressGerarArquivos(*window, success);
        figures.add(click);
        if (printsSamples())
            std::printf("    run %d: whole click %.3f s, query and fetch %.3f s, everything else %.3f s\n", i + 1,
                        click.whole, click.queryAndFetch, click.everythingElse);
    }
    return figures;
}

// ---- The fresh process ----------------------------------------------------------------------

// The moments a fresh process reports travel as counts of the steady clock, which on this
// system is the machine's monotonic clock, one for every process: the parent sets them against
// the moment it launched the process.
long long clockCount(bench::Clock::time_point moment)
{
    return static_cast<long long>(moment.time_since_epoch().count());
}

// The user looks at a window before the next move: the event loop draws it and then waits
// (the data module, told that the module is idle, checks its attachments before their next
// use, as between any two clicks of the user). The pauses are kept out of the start-up.
class UserPauses {
public:
    void pause()
    {
        const auto start = bench::Clock::now();
        QEventLoop loop;
        QTimer::singleShot(kPause, &loop, &QEventLoop::quit);
        loop.exec();
        total += bench::Clock::now() - start;
    }
    bench::Clock::duration total{};

private:
    static constexpr std::chrono::milliseconds kPause{300};
};

// Lets the event loop draw what the last step changed, without waiting, so that the drawing
// counts in the start-up.
void drawPending()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// What the main window reads of the process: started by the main module with the launch token.
StartupContext launchedContext()
{
    StartupContext context;
    context.arguments = {QCoreApplication::applicationFilePath(), QString::fromLatin1(kLaunchToken),
                         QStringLiteral("BENCH")};
    context.executablePath = QCoreApplication::applicationFilePath();
    context.version = RETORNA_VERSAO_SISTEMA();
    context.readCliente = [] { return readCliente(dm->qrCliente); };
    return context;
}

// `--first-click <root> <scenario>`: starts up as the module does over the installation in
// root, opens the scenario's window by its button on the main window, fills it in and presses
// "Gerar Arquivos" twice. Prints, on one line: the clock count at the entry of main, the
// start-up in seconds, the first click (whole, query and fetch, everything else) and the second
// whole click.
int runFreshProcess(int argc, char* argv[])
{
    const auto entered = bench::Clock::now();
    const QDir root(QString::fromLocal8Bit(argv[2]));
    const auto scenario = Scenario(std::atoi(argv[3]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SiopsApplication application(argc, argv);
    SuccessClock success;
    RegionalSettings brazil;
    const ScopedRegionalSettings regional(brazil);
    setExecutableFolder(root.path() + u'/');
    UserPauses user;

    Tdm module;
    dm = &module;
    TDMImg images;
    DMImg = &images;
    TfrmPrincipalSIOPS mainWindow(launchedContext());
    mainWindow.setGenerationWindowFactory(GenerationKind::Anual, [&module] { return new TfrmGerarAnual(module); });
    mainWindow.setGenerationWindowFactory(GenerationKind::Bimestral,
                                          [&module] { return new TfrmGerarBimestral(module); });
    mainWindow.setBusyCheck(&GenerationRun::anyInProgress);
    mainWindow.show();
    drawPending();
    user.pause();

    (scenario == Scenario::Bimonthly ? mainWindow.spGeraBim : mainWindow.spGeraAnual)->click();
    auto& window = dynamic_cast<TfrmGerar&>(*mainWindow.mdiArea()->currentSubWindow()->widget());
    fillIn(window, scenario, outputFolder(root));
    drawPending();
    const double startUp = seconds(bench::Clock::now() - entered - user.total);
    user.pause();

    const Click first = pressGerarArquivos(window, success);
    const Click second = pressGerarArquivos(window, success);
    requireSuccesses(success, 2);
    std::printf("%lld %.6f %.6f %.6f %.6f %.6f\n", clockCount(entered), startUp, first.whole, first.queryAndFetch,
                first.everythingElse, second.whole);
    std::fflush(stdout);
    return 0;
}

// The fresh processes of one scenario, in seconds, process by process.
struct FirstClicks {
    std::vector<double> processStart; // from the launch to the entry of main
    std::vector<double> startUp;      // from main to the filled-in window
    Figures first;
    std::vector<double> second; // the whole second click

    std::vector<double> firstBySecond() const
    {
        std::vector<double> ratio;
        for (std::size_t i = 0; i < second.size(); ++i)
            ratio.push_back(first.wholeClick[i] / second[i]);
        return ratio;
    }
};

// Starts a fresh process for the scenario over the installation in root and adds its figures.
void timeFreshProcess(const QDir& root, Scenario scenario, FirstClicks& clicks)
{
    QProcess child;
    const auto launched = bench::Clock::now();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--first-click"), root.path(), QString::number(int(scenario))});
    const bool finished = child.waitForFinished(-1);
    const QByteArray output = child.readAllStandardOutput().trimmed();
    long long entered = 0;
    double startUp = 0;
    Click first;
    double second = 0;
    const QByteArray line = output.mid(output.lastIndexOf('\n') + 1);
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
        || std::sscanf(line.constData(), "%lld %lf %lf %lf %lf %lf", &entered, &startUp, &first.whole,
                       &first.queryAndFetch, &first.everythingElse, &second)
               != 6) {
        std::fprintf(stderr, "a fresh process failed:\n%s\n%s\n", output.constData(),
                     child.readAllStandardError().constData());
        std::exit(1);
    }
    const double processStart = seconds(bench::Clock::duration(entered) - launched.time_since_epoch());
    clicks.processStart.push_back(processStart);
    clicks.startUp.push_back(startUp);
    clicks.first.add(first);
    clicks.second.push_back(second);
    if (printsSamples())
        std::printf("    fresh process: process start %.3f s, start-up %.3f s, first click %.3f s (query and fetch "
                    "%.3f s, everything else %.3f s), second click %.3f s\n",
                    processStart, startUp, first.whole, first.queryAndFetch, first.everythingElse, second);
}

// ---- The municipalities ---------------------------------------------------------------------

struct Municipality {
    Figures figures[3];         // by Scenario, the warm runs
    FirstClicks firstClicks[3]; // by Scenario, the fresh processes
};

// Builds (or finds) the two exercises of a municipality `factor` times the large one and times
// every scenario on it: the warm runs in this process, then rounds of fresh processes.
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
    const QString output = outputFolder(root);
    QDir().mkpath(output);
    // The databases were just written; their pages go to disk now rather than under the runs,
    // whose file syncs would otherwise wait behind them.
    ::sync();

    SuccessClock messages;
    Municipality municipality;
    {
        Tdm module;
        for (const Scenario scenario : kScenarios)
            municipality.figures[int(scenario)] = timeScenario(module, scenario, output, runs);
    }
    requireSuccesses(messages, 3 * runs);
    // The data module above has let the databases go: a fresh process can open them now.
    for (int round = 0; round < runs; ++round)
        for (const Scenario scenario : kScenarios)
            timeFreshProcess(root, scenario, municipality.firstClicks[int(scenario)]);
    setExecutableFolder(QString());
    return municipality;
}

std::string secondsText(const std::vector<double>& runs)
{
    return text(bench::spreadOf(runs), 3);
}

double medianOf(const std::vector<double>& runs)
{
    return bench::spreadOf(runs).median;
}

void print(const char* what, const Figures& f, const FirstClicks& fresh)
{
    const Spread share = bench::spreadOf(f.shares());
    std::printf("  %s\n    whole click %s s   query and fetch %s s   everything else %s s   "
                "everything else / query and fetch %s %%\n",
                what, secondsText(f.wholeClick).c_str(), secondsText(f.queryAndFetch).c_str(),
                secondsText(f.everythingElse).c_str(),
                text(Spread{100 * share.median, 100 * share.low, 100 * share.high}).c_str());
    std::printf("    first click of a fresh process %s s, %.2f x the whole click's median   query and fetch %s s   "
                "everything else %s s\n",
                secondsText(fresh.first.wholeClick).c_str(), medianOf(fresh.first.wholeClick) / medianOf(f.wholeClick),
                secondsText(fresh.first.queryAndFetch).c_str(), secondsText(fresh.first.everythingElse).c_str());
    std::printf("      its second click %s s, first / second %s   before the first click: process start %s s, "
                "start-up %s s\n",
                secondsText(fresh.second).c_str(), text(bench::spreadOf(fresh.firstBySecond()), 2).c_str(),
                secondsText(fresh.processStart).c_str(), secondsText(fresh.startUp).c_str());
}

const char* const kScenarioTitles[3] = {"annual consolidated, revenue branch", "annual consolidated, three branches",
                                        "bimonthly consolidated, three branches"};

// How a larger municipality's figures grew against the large one's, by the medians.
void printGrowth(const char* title, const Municipality& larger, const Municipality& large)
{
    std::printf("%s\n", title);
    for (int s = 0; s < 3; ++s) {
        const Figures& a = larger.figures[s];
        const Figures& b = large.figures[s];
        std::printf("  %-42s whole click %.2f   query and fetch %.2f   everything else %.2f\n", kScenarioTitles[s],
                    medianOf(a.wholeClick) / medianOf(b.wholeClick),
                    medianOf(a.queryAndFetch) / medianOf(b.queryAndFetch),
                    medianOf(a.everythingElse) / medianOf(b.everythingElse));
    }
}

void printMunicipality(const char* title, const Municipality& municipality)
{
    std::printf("%s\n", title);
    for (int s = 0; s < 3; ++s)
        print(kScenarioTitles[s], municipality.figures[s], municipality.firstClicks[s]);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--first-click") == 0)
        return runFreshProcess(argc, argv);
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
    std::printf("Large municipality (%d revenue accounts, %d expense allocations), median (range) of %d runs, and of "
                "%d fresh processes per scenario:\n",
                size.revenueAccounts, size.expenseAllocations, runs, runs);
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
