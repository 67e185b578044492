// Loading and saving a data packet of 100 000 rows, beside pugixml's own parse of the same
// bytes, and locating on an indexed field over 100 000 rows.
#include "core/dataset/DataPacket.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <random>

namespace {

constexpr int rowCount = 100000;

std::string code(int n) {
    return "4" + std::to_string(1000000 + n * 7);
}

// A generation dataset of 100 000 appended rows, as a run leaves it before its save.
void fillGenerationDataSet(siops::DataSet& ds) {
    using siops::FieldDef;
    ds.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                  FieldDef::float64("VALOR1"), FieldDef::float64("VALOR2"), FieldDef::string("CHAVE", 30),
                  FieldDef::string("TAG", 30)});
    ds.createDataSet();
    for (int i = 0; i < rowCount; ++i) {
        ds.append();
        ds.setString("TIPO", "1");
        ds.setString("CODIGO", code(i));
        ds.setString("DESCRICAO", "Receita de Impostos & Transfer\xEAncias - Sa\xFA" "de " + std::to_string(i));
        ds.setFloat("VALOR1", i * 1234.56);
        if (i % 3 != 0)
            ds.setFloat("VALOR2", i / 7.0);
        ds.setString("CHAVE", "#");
        ds.setString("TAG", "T");
        ds.post();
    }
}

const std::string& packet() {
    static const std::string bytes = [] {
        siops::DataSet ds;
        fillGenerationDataSet(ds);
        return siops::writeDataPacket(ds);
    }();
    return bytes;
}

void BM_PugixmlParseDefault(benchmark::State& state) {
    const std::string& bytes = packet();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_PugixmlParseDefault)->Unit(benchmark::kMillisecond);

// The parse the reader itself makes: its own copy of the bytes, parsed in place with no
// entity or line-end conversion.
void BM_PugixmlParseMinimalInPlace(benchmark::State& state) {
    const std::string& bytes = packet();
    for (auto _ : state) {
        std::string copy = bytes;
        pugi::xml_document document;
        benchmark::DoNotOptimize(
            document.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_minimal, pugi::encoding_utf8));
    }
}
BENCHMARK(BM_PugixmlParseMinimalInPlace)->Unit(benchmark::kMillisecond);

void BM_LoadPacket(benchmark::State& state) {
    const std::string& bytes = packet();
    for (auto _ : state) {
        siops::DataSet ds;
        siops::readDataPacket(ds, bytes);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_LoadPacket)->Unit(benchmark::kMillisecond);

void BM_SavePacket(benchmark::State& state) {
    siops::DataSet ds;
    siops::readDataPacket(ds, packet());
    for (auto _ : state)
        benchmark::DoNotOptimize(siops::writeDataPacket(ds));
}
BENCHMARK(BM_SavePacket)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadFile(benchmark::State& state) {
    siops::DataSet ds;
    siops::readDataPacket(ds, packet());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    for (auto _ : state) {
        siops::saveToFile(ds, path);
        siops::loadFromFile(ds, path);
    }
}
BENCHMARK(BM_SaveAndLoadFile)->Unit(benchmark::kMillisecond);

void locateBenchmark(benchmark::State& state, const char* index) {
    siops::DataSet ds;
    siops::readDataPacket(ds, packet());
    ds.setIndexFieldNames(index);
    std::mt19937 random(1);
    for (auto _ : state) {
        const bool found = ds.locate("CODIGO", siops::Value(code(int(random() % rowCount))));
        benchmark::DoNotOptimize(found);
    }
}

void BM_LocateIndexed(benchmark::State& state) {
    locateBenchmark(state, "CODIGO");
}
BENCHMARK(BM_LocateIndexed);

void BM_LocateWithoutIndex(benchmark::State& state) {
    locateBenchmark(state, "");
}
BENCHMARK(BM_LocateWithoutIndex)->Unit(benchmark::kMicrosecond);

} // namespace
