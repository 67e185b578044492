// Whole generation runs over the large synthetic municipality, headless: the annual run with its
// three branches, consolidated, and the bimonthly run of the sixth bimester, consolidated. Each
// run reports the time spent in the database (the relationship counts and the opening of the
// sums: query and fetch) and the time spent in everything else (matching, the generation
// datasets, the intermediate files, the collector files, status and gauges). The same runs over
// a municipality twice as large tell whether everything else grows with the size and no faster.
//
//   bench_generation_run [repetitions]     (default 3; the fastest repetition counts)
//
// SIOPS_BENCH_SAMPLES=1 in the environment prints every repetition's figures as well.

#include "ScratchInstallation.h"
#include "builder/CodeLists.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "generation/GeracaoRun.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace siops;
using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

namespace {

constexpr int kYear = 2016;
constexpr int kLastBimester = 5;

// A window that shows nothing and times the relationship counts the run makes behind the wait
// notice: they are database time like the sums.
class TimingView : public GenerationView {
public:
    void ESCREVE_ESTATUS(const QString&, const QString&, int, int) override {}
    void setStatusCaption(const QString&) override {}
    void setGaugeMaximum(Gauge, int) override {}
    void setGaugeProgress(Gauge, int) override {}
    void repaint() override {}
    void processMessages() override {}
    void clearRunDisplay() override {}
    void focusControl(RunControl) override {}
    void setRunning(bool) override {}
    void whileWaiting(const std::function<void()>& work) override
    {
        const auto start = Clock::now();
        work();
        countTime += Clock::now() - start;
    }

    nanoseconds countTime{0};
};

struct Figures {
    double queryAndFetch = 0; // ms
    double everythingElse = 0; // ms
};

// One run in a window of its own, repeated: each figure is the fastest of the repetitions, since
// the machine's other work only ever adds to a figure. Everything else is mostly the disk
// syncs of the intermediate and collector files, whose wall time follows the disk's load.
Figures timeRun(Tdm& dm, RunKind kind, const QString& output, int repetitions)
{
    Figures best{1e300, 1e300};
    for (int i = 0; i < repetitions; ++i) {
        GenerationDataSets data;
        TimingView view;
        GenerationRun run(kind, dm, data, view);
        GenerationOptions options;
        options.caminho = output;
        options.ibge = QStringLiteral("3552205");
        options.versao = QStringLiteral("2.1.0");
        options.bimestre = kLastBimester;
        const auto start = Clock::now();
        run.run(options);
        const nanoseconds total = Clock::now() - start;
        const nanoseconds database = run.queryAndFetchTime() + view.countTime;
        const double query = std::chrono::duration<double, std::milli>(database).count();
        const double rest = std::chrono::duration<double, std::milli>(total - database).count();
        if (std::getenv("SIOPS_BENCH_SAMPLES"))
            std::fprintf(stderr, "    sample: query %.1f ms, else %.1f ms\n", query, rest);
        best.queryAndFetch = std::min(best.queryAndFetch, query);
        best.everythingElse = std::min(best.everythingElse, rest);
    }
    return best;
}

struct Municipality {
    Figures annual, bimonthly;
};

Municipality timeMunicipality(double factor, int repetitions)
{
    testing::ScratchInstallation installation(QString::number(kYear));
    const fixture::LargeOptions size = fixture::LargeOptions::times(factor);
    for (const int year : {kYear - 1, kYear})
        fixture::createYearDatabase(installation.root() + QStringLiteral("ARQ%1").arg(year), year, size);
    fixture::writeLargeCodeLists(RETORNA_CAMINHO(QStringLiteral("TD")));
    const QString output = installation.root() + QStringLiteral("SIOPS/");
    QDir().mkpath(output);
    // The databases were just written; their pages go to disk now rather than under the runs,
    // whose file syncs would otherwise wait behind them.
    ::sync();

    ScopedScriptedMessages messages;
    Tdm dm;
    Municipality figures{timeRun(dm, RunKind::Anual, output, repetitions),
                         timeRun(dm, RunKind::Bimestral, output, repetitions)};
    if (messages.texts().count(QStringLiteral("Arquivos Gerados Com Sucesso!")) != 2 * repetitions) {
        std::fprintf(stderr, "a run did not end with success: %s\n", qPrintable(messages.texts().join(u" / ")));
        std::exit(1);
    }
    return figures;
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-34s query and fetch %9.1f ms   everything else %8.1f ms   else/query %5.1f%%\n", what,
                f.queryAndFetch, f.everythingElse, 100.0 * f.everythingElse / f.queryAndFetch);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const Municipality single = timeMunicipality(1, repetitions);
    std::printf("Large municipality (%d revenue accounts, %d expense allocations):\n",
                fixture::LargeOptions{}.revenueAccounts, fixture::LargeOptions{}.expenseAllocations);
    print("annual run, three branches", single.annual);
    print("bimonthly run, three branches", single.bimonthly);

    const Municipality twice = timeMunicipality(2, repetitions);
    std::printf("Twice as large:\n");
    print("annual run, three branches", twice.annual);
    print("bimonthly run, three branches", twice.bimonthly);

    std::printf("Everything else, twice as large / large: annual %.2f, bimonthly %.2f\n",
                twice.annual.everythingElse / single.annual.everythingElse,
                twice.bimonthly.everythingElse / single.bimonthly.everythingElse);
    return 0;
}
