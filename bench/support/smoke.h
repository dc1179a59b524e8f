#pragma once
// Benchmarks run at full size by hand. The test suite also runs each one once with
// VELMORA_BENCH_SMOKE=1, only to see that it still completes and prints its figures: then
// every size, round and iteration count shrinks to the least that still takes every step.
#include <cstdlib>
#include <string_view>

namespace velmora::bench {
inline bool smoke_run() {
    static const bool on = [] {
        const char* value = std::getenv("VELMORA_BENCH_SMOKE");
        return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
    }();
    return on;
}

// `full` when measuring, `smoke` when smoke-running.
template <class T>
T sized(T full, T smoke) {
    return smoke_run() ? smoke : full;
}
}  // namespace velmora::bench
