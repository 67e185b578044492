#pragma once

// Timing of the plain-main benchmarks: one piece of work in milliseconds, and the best and the
// median of several runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace siops::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

inline double best(const std::vector<double>& figures) {
    return *std::min_element(figures.begin(), figures.end());
}

} // namespace siops::bench
