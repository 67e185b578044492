// Fetching the data module's summing datasets over the large synthetic municipality: our open
// (prepare, run, fetch every row, convert each value to its field and load the dataset) beside
// a bare cursor of the client library over the same statement and parameters, which prepares,
// runs and fetches every row into one buffer and keeps nothing. The difference is what the
// dataset layer costs on top of the engine's own work.
//
// The two sides run in turn; each figure is the median of the rounds with their range.
//
// The previous exercise's database holds the large municipality (the summing procedure over
// 20 000 allocations and their 100 000 commitments, liquidations and payments); building it
// takes a while before the first figure.
#include "BareCursor.h"
#include "Timing.h"
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/db/SqlParams.h"
#include "data/Udm.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace siops;
using Firebird::ThrowStatusWrapper;

constexpr int currentYear = 2014;
constexpr int previousYear = currentYear - 1;

void setPeriod(SqlDataSet& dataSet)
{
    dataSet.params().set(QStringLiteral("DATAINI"), QDate(previousYear, 1, 1));
    dataSet.params().set(QStringLiteral("DATAFIM"), QDate(previousYear, 12, 31));
}

// The input message of the two date parameters, in the types the statement declares (DATE).
std::vector<unsigned char> periodMessage(ThrowStatusWrapper* st, Firebird::IMessageMetadata* input)
{
    std::vector<unsigned char> buffer(input->getMessageLength(st), 0);
    const ISC_DATE days[] = {fb::util()->encodeDate(previousYear, 1, 1), fb::util()->encodeDate(previousYear, 12, 31)};
    for (unsigned i = 0; i < input->getCount(st); ++i)
        std::memcpy(buffer.data() + input->getOffset(st, i), &days[i % 2], sizeof(ISC_DATE));
    return buffer;
}

void compare(const char* name, SqlDataSet& dataSet, bench::BareCursor& bare)
{
    constexpr int rounds = 9;
    setPeriod(dataSet);
    const std::string sql = toPositional(dataSet.commandText()).text;
    long rows = 0;
    const bench::TimedRuns runs = bench::alternate(
        {{[&] { rows = bare.fetchAll(sql, periodMessage); }}, {[&] { dataSet.open(); }, [&] { dataSet.close(); }}},
        rounds);
    if (dataSet.recordCount() != rows)
        std::abort();
    std::printf("%s: %ld rows (%d alternating rounds after 2 warm-ups: median (range))\n", name, rows, rounds);
    std::printf("  %-30s %26s ms\n", "bare cursor (baseline)", text(runs.of(0)).c_str());
    std::printf("  %-30s %26s ms   %s x bare   processor time %s x bare\n", "open of the dataset",
                text(runs.of(1)).c_str(), text(runs.ratio(1), 3).c_str(), text(runs.processor.ratio(1), 3).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("Dados/"));
    std::printf("building the large municipality's previous exercise...\n");
    std::fflush(stdout);
    fixture::createYearDatabase(data + QStringLiteral("ARQ%1").arg(currentYear), currentYear);
    fixture::createYearDatabase(data + QStringLiteral("ARQ%1").arg(previousYear), previousYear, fixture::Size::Large);
    fixture::writeQoraIni(folder.path(), data, currentYear);
    setExecutableFolder(folder.path() + QStringLiteral("/"));
    {
        Tdm module;
        // The module's own login, as its before-connect handler made it: same user, role and dialect.
        module.ConexaoAnt.connect();
        bench::BareCursor bare(module.ConexaoAnt.params());
        compare("cdsDESPESA_ANT", module.cdsDESPESA_ANT, bare);
        compare("cdsSUB_ANT", module.cdsSUB_ANT, bare);
    }
    setExecutableFolder(QString());
    return 0;
}
