#pragma once
// Timing two ways of doing the same thing on a shared, noisy machine: the sides run in
// alternating order every round, so a change in the machine's load weighs on both alike,
// and the verdict is the ratio measured within each round (min / median / max), printed
// beside the machine's load average.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::bench {
struct Side {
    std::string name;
    std::function<void()> run;
};

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Every ratio a benchmark gives is ours ÷ reference, so above 1 means we are slower (or
// bigger); `ours` and `reference` are the times (or sizes) of the same rounds.
inline Spread ratios(const std::vector<double>& ours, const std::vector<double>& reference) {
    if (ours.empty() || ours.size() != reference.size())
        throw std::invalid_argument("a ratio needs the same rounds, at least one, on both sides");
    std::vector<double> each;
    for (size_t i = 0; i < ours.size(); ++i) each.push_back(ours[i] / reference[i]);
    return spread(std::move(each));
}

// The printed line of a ratio's spread, naming its direction: "ours ÷ reference".
inline std::string ratio_line(const std::string& ours, const std::string& reference, const Spread& ratio) {
    char figures[96];
    std::snprintf(figures, sizeof figures, "min %.3f  median %.3f  max %.3f", ratio.min, ratio.median, ratio.max);
    return "  ratio " + ours + " ÷ " + reference + ": " + figures + "\n";
}

inline std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// Runs `rounds` rounds of both sides (first `ours`, then `reference`, then swapped) and
// prints seconds per side and the ratio ours ÷ reference. Returns the ratios' spread.
inline Spread compare(const std::string& title, const Side& ours, const Side& reference, int rounds) {
    using Clock = std::chrono::steady_clock;
    auto time = [](const Side& side) {
        const auto start = Clock::now();
        side.run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> a, b;
    const std::string load_before = load_average();
    for (int round = 0; round < rounds; ++round) {
        double ta = 0, tb = 0;
        if (round % 2 == 0) {
            ta = time(ours);
            tb = time(reference);
        } else {
            tb = time(reference);
            ta = time(ours);
        }
        a.push_back(ta);
        b.push_back(tb);
    }
    const Spread sa = spread(a), sb = spread(b), sr = ratios(a, b);
    std::printf("%s (%d alternating rounds; load average before %s, after %s)\n", title.c_str(), rounds,
                load_before.c_str(), load_average().c_str());
    std::printf("  %-44s min %10.4f  median %10.4f  max %10.4f s\n", ours.name.c_str(), sa.min, sa.median, sa.max);
    std::printf("  %-44s min %10.4f  median %10.4f  max %10.4f s\n", reference.name.c_str(), sb.min, sb.median, sb.max);
    std::fputs(ratio_line(ours.name, reference.name, sr).c_str(), stdout);
    std::fflush(stdout);
    return sr;
}
// Hands the ratios' spread (ours ÷ reference) to the benchmark's counters (any state with a
// `counters` map).
template <class State>
void count_ratios(State& state, const Spread& ratios) {
    state.counters["ratio_min"] = ratios.min;
    state.counters["ratio_median"] = ratios.median;
    state.counters["ratio_max"] = ratios.max;
}
}  // namespace velmora::bench
