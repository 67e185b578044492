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

namespace siops::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of several runs and their range.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread spreadOf(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    const std::size_t n = figures.size();
    const double middle = n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
    return {middle, figures.front(), figures.back()};
}

// "12.3 (11.9-14.0)" with the given number of decimals.
inline std::string text(const Spread& spread, int decimals = 1) {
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

// The milliseconds of every kept run, by side.
struct Runs {
    std::vector<std::vector<double>> bySide;

    Spread of(std::size_t side) const { return spreadOf(bySide[side]); }
    // Round by round, side against the baseline.
    Spread ratio(std::size_t side, std::size_t baseline = 0) const {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < bySide[side].size(); ++round)
            ratios.push_back(bySide[side][round] / bySide[baseline][round]);
        return spreadOf(ratios);
    }
};

// Runs the sides in turn for warmUps + rounds rounds and keeps the last `rounds`.
inline Runs alternate(const std::vector<Side>& sides, int rounds, int warmUps = 2) {
    Runs runs{std::vector<std::vector<double>>(sides.size())};
    for (int round = 0; round < warmUps + rounds; ++round)
        for (std::size_t s = 0; s < sides.size(); ++s) {
            if (sides[s].prepare)
                sides[s].prepare();
            const double time = millisecondsOf(sides[s].work);
            if (round >= warmUps)
                runs.bySide[s].push_back(time);
        }
    return runs;
}

} // namespace siops::bench
