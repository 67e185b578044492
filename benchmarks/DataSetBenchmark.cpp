// Loading and saving a data packet of 100 000 rows; locating on an indexed field over 100 000
// rows; building an index and applying a filter over 10 000 and 100 000 rows, so that their
// growth shows. Each figure is given as the median of nine repetitions with their range (min,
// max); the load's comparison with pugixml's parse, sides alternated, is bench_packet_load's.
#include "GenerationPacket.h"
#include "core/dataset/DataPacket.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int rowCount = 100000;

double fastest(const std::vector<double>& runs)
{
    return *std::min_element(runs.begin(), runs.end());
}

double slowest(const std::vector<double>& runs)
{
    return *std::max_element(runs.begin(), runs.end());
}

// Nine repetitions, reported as their median with the fastest and the slowest.
#define MEDIAN_WITH_RANGE                                                                                              \
    Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", fastest)->ComputeStatistics("max", slowest)

std::string code(int n)
{
    return siops::bench::generationCode(n);
}

const std::string& packet()
{
    static const std::string bytes = siops::bench::generationPacket(rowCount);
    return bytes;
}

void BM_LoadPacket(benchmark::State& state)
{
    const std::string& bytes = packet();
    for (auto _ : state) {
        siops::DataSet ds;
        siops::readDataPacket(ds, bytes);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_LoadPacket)->MEDIAN_WITH_RANGE->Unit(benchmark::kMillisecond);

void BM_SavePacket(benchmark::State& state)
{
    siops::DataSet ds;
    siops::readDataPacket(ds, packet());
    for (auto _ : state)
        benchmark::DoNotOptimize(siops::writeDataPacket(ds));
}
BENCHMARK(BM_SavePacket)->MEDIAN_WITH_RANGE->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadFile(benchmark::State& state)
{
    siops::DataSet ds;
    siops::readDataPacket(ds, packet());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    for (auto _ : state) {
        siops::saveToFile(ds, path);
        siops::loadFromFile(ds, path);
    }
}
BENCHMARK(BM_SaveAndLoadFile)->MEDIAN_WITH_RANGE->Unit(benchmark::kMillisecond);

void locateBenchmark(benchmark::State& state, const char* index)
{
    siops::DataSet ds;
    siops::readDataPacket(ds, packet());
    ds.setIndexFieldNames(index);
    std::mt19937 random(1);
    for (auto _ : state) {
        const bool found = ds.locate("CODIGO", siops::Value(code(int(random() % rowCount))));
        benchmark::DoNotOptimize(found);
    }
}

void BM_LocateIndexed(benchmark::State& state)
{
    locateBenchmark(state, "CODIGO");
}
BENCHMARK(BM_LocateIndexed)->MEDIAN_WITH_RANGE;

void BM_LocateWithoutIndex(benchmark::State& state)
{
    locateBenchmark(state, "");
}
BENCHMARK(BM_LocateWithoutIndex)->MEDIAN_WITH_RANGE->Unit(benchmark::kMicrosecond);

// A dataset of the first `rows` rows of the packet, the way a code list or a generation dataset
// is opened.
void loadRows(siops::DataSet& ds, int rows)
{
    siops::bench::fillGenerationDataSet(ds, rows);
}

void BM_IndexBuild(benchmark::State& state)
{
    siops::DataSet ds;
    loadRows(ds, int(state.range(0)));
    for (auto _ : state) {
        ds.setIndexFieldNames("DESCRICAO");
        ds.setIndexFieldNames("");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IndexBuild)
    ->MEDIAN_WITH_RANGE->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_Filter(benchmark::State& state)
{
    siops::DataSet ds;
    loadRows(ds, int(state.range(0)));
    ds.setFilterText("CHAVE = '#' and Upper(DESCRICAO) like '%SA\xDA"
                     "DE 1%'");
    for (auto _ : state) {
        ds.setFiltered(true);
        benchmark::DoNotOptimize(ds.recordCount());
        ds.setFiltered(false);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Filter)
    ->MEDIAN_WITH_RANGE->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
