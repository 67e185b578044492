#pragma once

// Timing of the benchmarks. Sides compared with each other run in turn, one run of each per
// round, so that a busy moment of a shared machine falls on all of them alike; the first rounds
// warm the engine's cache and the heap and are dropped; a figure is the median of the rounds
// kept with their range, and a ratio is taken round by round, against the baseline's run of
// the same round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace siops::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of the whole process (every thread, the embedded engine's among them), in
// milliseconds: unlike the time on the clock, it leaves out the moments another program had
// the processor, so on a busy machine it tells small differences of work apart.
inline double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The median of several runs and their range.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread spreadOf(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    const std::size_t n = figures.size();
    const double middle = n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
    return {middle, figures.front(), figures.back()};
}

// "12.3 (11.9-14.0)" with the given number of decimals.
inline std::string text(const Spread& spread, int decimals = 1)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.*f (%.*f-%.*f)", decimals, spread.median, decimals, spread.low, decimals,
                  spread.high);
    return buffer;
}

// One side of a comparison: the work timed, and what must run untimed before each run of it.
struct Side {
    std::function<void()> work;
    std::function<void()> prepare = {};
};

// Milliseconds of every kept run, by side.
struct Runs {
    std::vector<std::vector<double>> bySide;

    Spread of(std::size_t side) const { return spreadOf(bySide[side]); }
    // Round by round, side against the baseline.
    Spread ratio(std::size_t side, std::size_t baseline = 0) const
    {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < bySide[side].size(); ++round)
            ratios.push_back(bySide[side][round] / bySide[baseline][round]);
        return spreadOf(ratios);
    }
};

// Every kept run on the clock and in processor time.
struct TimedRuns : Runs {
    Runs processor;
};

// Runs the sides in turn for warmUps + rounds rounds and keeps the last `rounds`.
inline TimedRuns alternate(const std::vector<Side>& sides, int rounds, int warmUps = 2)
{
    TimedRuns runs;
    runs.bySide.resize(sides.size());
    runs.processor.bySide.resize(sides.size());
    for (int round = 0; round < warmUps + rounds; ++round)
        for (std::size_t s = 0; s < sides.size(); ++s) {
            if (sides[s].prepare)
                sides[s].prepare();
            const double processorBefore = processorMilliseconds();
            const double time = millisecondsOf(sides[s].work);
            const double processor = processorMilliseconds() - processorBefore;
            if (round >= warmUps) {
                runs.bySide[s].push_back(time);
                runs.processor.bySide[s].push_back(processor);
            }
        }
    return runs;
}

} // namespace siops::bench
