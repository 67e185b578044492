// Loading a data packet against pugixml's own parse of the same bytes, in one run:
//
// - warm: the heap keeps the pages it got back (no trimming, no mapping of large blocks), so
//   that page faults do not hide the work; each side runs several times, medians compared;
// - fresh: each figure comes from a process of its own that loads once, as the module does
//   when a window opens a code list; the same process reports the peak of its resident memory
//   during the load, against the file's size;
// - field count: packets of 400 and of 40 000 fields, their cost per field side by side.
//
// Usage: bench_packet_load [rows]   (100 000 rows by default)
//        bench_packet_load --profile <file> <count>   loads a packet file's bytes <count> times with
//        warm memory, nothing else, for a profiler.
#include "GenerationPacket.h"
#include "Timing.h"
#include "core/dataset/DataPacket.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using siops::bench::Clock;

using siops::bench::best;
using siops::bench::median;
using siops::bench::millisecondsOf;

std::string readBytes(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll().toStdString();
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key) && line[std::strlen(key)] == ':')
            return std::stol(line.substr(std::strlen(key) + 1));
    return 0;
}

// Sets the peak resident memory back to the current one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The three ways a packet is read.
void parseWithPugixml(const std::string& bytes) {
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size()))
        std::abort();
}

void loadPacket(const std::string& bytes) {
    siops::DataSet ds;
    siops::readDataPacket(ds, bytes);
    if (ds.recordCount() == 0)
        std::abort();
}

// One fresh-process figure: "milliseconds peak-kB". The peak counts what the load added to the
// process's resident memory, the file's bytes included where the mode reads the file itself.
int runChild(const std::string& mode, const char* path) {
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

struct ChildFigures {
    double milliseconds = 0;
    double peakKb = 0;
};

ChildFigures freshFigures(const QString& mode, const QString& path, int runs) {
    std::vector<double> times;
    std::vector<double> peaks;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, path});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            std::abort();
        double ms = 0;
        long kb = 0;
        std::sscanf(child.readAllStandardOutput().constData(), "%lf %ld", &ms, &kb);
        times.push_back(ms);
        peaks.push_back(double(kb));
    }
    return {median(times), median(peaks)};
}

void reportFresh(const std::string& bytes, const QString& path) {
    constexpr int runs = 5;
    const ChildFigures pugixml = freshFigures(QStringLiteral("pugixml"), path, runs);
    const ChildFigures load = freshFigures(QStringLiteral("load"), path, runs);
    const ChildFigures file = freshFigures(QStringLiteral("file"), path, runs);
    const double fileKb = double(bytes.size()) / 1024;
    std::printf("\nFresh process (median of %d processes, one load each)\n", runs);
    std::printf("  %-34s %9.1f ms   peak %8.0f kB = %4.2fx file\n", "pugixml parse (baseline)", pugixml.milliseconds,
                pugixml.peakKb, pugixml.peakKb / fileKb);
    std::printf("  %-34s %9.1f ms   peak %8.0f kB = %4.2fx file   %4.2fx pugixml\n", "readDataPacket (bytes in memory)",
                load.milliseconds, load.peakKb, load.peakKb / fileKb, load.milliseconds / pugixml.milliseconds);
    std::printf("  %-34s %9.1f ms   peak %8.0f kB = %4.2fx file   %4.2fx pugixml\n", "loadFromFile (file read too)",
                file.milliseconds, file.peakKb, file.peakKb / fileKb, file.milliseconds / pugixml.milliseconds);
}

// Freed memory stays in the heap: the next run finds its pages already mapped.
void keepMemoryWarm() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
}

int runProfile(const char* path, int count) {
    keepMemoryWarm();
    const std::string bytes = readBytes(path);
    for (int i = 0; i < count; ++i)
        loadPacket(bytes);
    return 0;
}

void reportWarm(const std::string& bytes) {
    keepMemoryWarm();
    constexpr int runs = 15;
    std::vector<double> pugixml;
    std::vector<double> load;
    for (int i = 0; i < runs + 2; ++i) {
        const double p = millisecondsOf([&] { parseWithPugixml(bytes); });
        const double l = millisecondsOf([&] { loadPacket(bytes); });
        if (i >= 2) {  // the first runs warm the heap
            pugixml.push_back(p);
            load.push_back(l);
        }
    }
    std::printf("\nWarm memory (%d alternating runs: best, median)\n", runs);
    std::printf("  %-34s %9.1f ms %9.1f ms\n", "pugixml parse (baseline)", best(pugixml), median(pugixml));
    std::printf("  %-34s %9.1f ms %9.1f ms   %4.2fx pugixml (best)   %4.2fx (median)\n", "readDataPacket", best(load),
                median(load), best(load) / best(pugixml), median(load) / median(pugixml));
}

// A packet of `fields` text fields and a few rows that set every one of them.
std::string wideDataPacket(int fields) {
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

void reportFieldCount() {
    std::printf("\nField count (5 rows, every field set; repeated for at least 0.5 s)\n");
    double smallest = 0;
    for (const int fields : {400, 40000}) {
        const std::string bytes = wideDataPacket(fields);
        std::vector<double> times;
        const auto start = Clock::now();
        do {
            times.push_back(millisecondsOf([&] { loadPacket(bytes); }));
        } while (std::chrono::duration<double>(Clock::now() - start).count() < 0.5);
        const double perField = median(times) * 1000 / fields;
        if (smallest == 0)
            smallest = perField;
        std::printf("  %6d fields %11.2f ms   %8.3f us per field   %6.2fx the 400-field cost\n", fields, median(times),
                    perField, perField / smallest);
    }
}

} // namespace

int main(int argc, char** argv) {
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
