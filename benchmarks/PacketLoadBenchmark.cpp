// Loading a data packet against pugixml's own parse of the same bytes, in one run:
//
// - warm: the sides run in turn in this process, on the module's own heap as it is;
// - fresh: each figure comes from a process of its own that loads once, as the module does
//   when a window opens a code list (the three kinds of process started in turn); the same
//   process reports the peak of its resident memory during the load, against the file's size;
// - field count: packets of 400 and of 40 000 fields, their cost per field side by side.
//
// Every figure is the median of its runs with their range, warm-up runs dropped; a ratio is
// taken run by run against the baseline's run of the same round.
//
// Usage: bench_packet_load [rows]   (100 000 rows by default)
//        bench_packet_load --profile <file> <count>   loads a packet file's bytes <count> times,
//        nothing else, for a profiler.
#include "GenerationPacket.h"
#include "Timing.h"
#include "core/dataset/DataPacket.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using siops::bench::millisecondsOf;
using siops::bench::Runs;
using siops::bench::Side;

std::string readBytes(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll().toStdString();
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key) && line[std::strlen(key)] == ':')
            return std::stol(line.substr(std::strlen(key) + 1));
    return 0;
}

// Sets the peak resident memory back to the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The three ways a packet is read.
void parseWithPugixml(const std::string& bytes)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size()))
        std::abort();
}

void loadPacket(const std::string& bytes)
{
    siops::DataSet ds;
    siops::readDataPacket(ds, bytes);
    if (ds.recordCount() == 0)
        std::abort();
}

// One fresh-process figure: "milliseconds peak-kB". The peak counts what the load added to the
// process's resident memory, the file's bytes included where the mode reads the file itself.
int runChild(const std::string& mode, const char* path)
{
    long before = 0;
    double elapsed = 0;
    long peak = 0;
    if (mode == "file") {
        siops::DataSet ds;
        before = statusKb("VmRSS");
        resetPeak();
        elapsed = millisecondsOf([&] { siops::loadFromFile(ds, QString::fromLocal8Bit(path)); });
        peak = statusKb("VmHWM");
    } else {
        const std::string bytes = readBytes(path);
        before = statusKb("VmRSS");
        resetPeak();
        elapsed = millisecondsOf([&] { mode == "pugixml" ? parseWithPugixml(bytes) : loadPacket(bytes); });
        peak = statusKb("VmHWM");
    }
    std::printf("%.3f %ld\n", elapsed, peak - before);
    return 0;
}

// The milliseconds and the peak kB of one fresh process.
std::pair<double, double> childFigures(const QString& mode, const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, path});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        std::abort();
    double ms = 0;
    long kb = 0;
    std::sscanf(child.readAllStandardOutput().constData(), "%lf %ld", &ms, &kb);
    return {ms, double(kb)};
}

void reportFresh(const std::string& bytes, const QString& path)
{
    constexpr int rounds = 7;
    const QString modes[] = {QStringLiteral("pugixml"), QStringLiteral("load"), QStringLiteral("file")};
    Runs times{std::vector<std::vector<double>>(3)};
    Runs peaks{std::vector<std::vector<double>>(3)};
    for (int round = 0; round < rounds + 1; ++round) // the first round warms the page cache
        for (std::size_t mode = 0; mode < 3; ++mode) {
            const auto [ms, kb] = childFigures(modes[mode], path);
            if (round > 0) {
                times.bySide[mode].push_back(ms);
                peaks.bySide[mode].push_back(kb);
            }
        }
    const double fileKb = double(bytes.size()) / 1024;
    const auto ofFile = [&](std::size_t mode) {
        const siops::bench::Spread kb = peaks.of(mode);
        return text(siops::bench::Spread{kb.median / fileKb, kb.low / fileKb, kb.high / fileKb}, 2);
    };
    std::printf("\nFresh process (%d rounds of one process of each kind, after one warm-up round)\n", rounds);
    const char* titles[] = {"pugixml parse (baseline)", "readDataPacket (bytes in memory)",
                            "loadFromFile (file read too)"};
    for (std::size_t mode = 0; mode < 3; ++mode)
        std::printf("  %-34s %24s ms   peak %s x file   %s x pugixml\n", titles[mode], text(times.of(mode)).c_str(),
                    ofFile(mode).c_str(), text(times.ratio(mode), 2).c_str());
}

int runProfile(const char* path, int count)
{
    const std::string bytes = readBytes(path);
    for (int i = 0; i < count; ++i)
        loadPacket(bytes);
    return 0;
}

void reportWarm(const std::string& bytes)
{
    constexpr int rounds = 15;
    const Runs runs =
        siops::bench::alternate({{[&] { parseWithPugixml(bytes); }}, {[&] { loadPacket(bytes); }}}, rounds);
    std::printf("\nWarm process (%d alternating rounds after 2 warm-ups)\n", rounds);
    std::printf("  %-34s %24s ms\n", "pugixml parse (baseline)", text(runs.of(0)).c_str());
    std::printf("  %-34s %24s ms   %s x pugixml\n", "readDataPacket", text(runs.of(1)).c_str(),
                text(runs.ratio(1), 2).c_str());
}

// A packet of `fields` text fields and a few rows that set every one of them.
std::string wideDataPacket(int fields)
{
    siops::DataSet ds;
    std::vector<siops::FieldDef> defs;
    for (int f = 0; f < fields; ++f)
        defs.push_back(siops::FieldDef::string("CAMPO" + std::to_string(f), 12));
    ds.setFields(std::move(defs));
    ds.createDataSet();
    for (int row = 0; row < 5; ++row) {
        ds.append();
        for (int f = 0; f < fields; ++f)
            ds.setValue(f, siops::Value("V" + std::to_string(row * fields + f)));
        ds.post();
    }
    return siops::writeDataPacket(ds);
}

void reportFieldCount()
{
    constexpr int rounds = 21;
    const int fields[] = {400, 40000};
    const std::string small = wideDataPacket(fields[0]);
    const std::string wide = wideDataPacket(fields[1]);
    const Runs runs = siops::bench::alternate({{[&] { loadPacket(small); }}, {[&] { loadPacket(wide); }}}, rounds);
    std::printf("\nField count (5 rows, every field set; %d alternating rounds after 2 warm-ups)\n", rounds);
    for (std::size_t side = 0; side < 2; ++side) {
        const siops::bench::Spread ms = runs.of(side);
        const double scale = 1000.0 / fields[side];
        std::printf("  %6d fields %24s ms   %8.3f us per field\n", fields[side], text(ms, 2).c_str(),
                    ms.median * scale);
    }
    const siops::bench::Spread ratio = runs.ratio(1, 0);
    const double perField = double(fields[0]) / fields[1];
    std::printf(
        "  cost per field, 40000 against 400: %s\n",
        text(siops::bench::Spread{ratio.median * perField, ratio.low * perField, ratio.high * perField}, 2).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--child")
        return runChild(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--profile")
        return runProfile(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string bytes = siops::bench::generationPacket(rows);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        return 1;
    file.close();
    std::printf("Packet of %d rows: %zu bytes\n", rows, bytes.size());
    reportFresh(bytes, path);
    reportWarm(bytes);
    reportFieldCount();
    return 0;
}
