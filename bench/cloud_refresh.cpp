// 100 concurrent authenticated calls, each on its own client, meet an expired access token:
// the process renews the pair exactly once and every call succeeds with the renewed token.
#include "cloud/cloud_client.h"
#include "secure/tokens.h"
#include "support/devcloud_process.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

namespace velmora {

namespace {
// A smoke run makes do with 4 threads.
const int kCalls = bench::sized(100, 4);

void BM_ConcurrentCallsAfterExpiry(benchmark::State& state) {
    test_support::DevcloudProcess cloud;
    TempDir data;
    secure::configure(data.path());
    const Json user =
        cloud.post_control("users", {{"email", "bench@example.com"}, {"password", "bench-pass-1"}, {"tokens", true}});
    secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
    const std::string base = cloud.base_url();

    int64_t rounds = 0, renewals = 0, failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The order matters: the journal is cleared after the expiry and just before the calls, so
        // that its counters cover this round alone. Both requests run with the clock paused.
        cloud.post_control("tokens/expire");
        cloud.post_control("journal/clear");
        state.ResumeTiming();

        std::vector<std::thread> calls;
        // Shared by the calling threads, hence atomic.
        std::atomic<int> failed{0};
        for (int i = 0; i < kCalls; ++i)
            calls.emplace_back([&] {
                // An exception leaving a thread's function would end the whole process, so a
                // failed call is counted instead.
                try {
                    CloudClient(base).authed("GET", "/v1/me");
                } catch (const std::exception&) { ++failed; }
            });
        // The threads hold references to this round's locals, and the counters are final only once
        // every call has returned.
        for (auto& t : calls) t.join();

        state.PauseTiming();
        const Json counters = cloud.get_control("journal")["counters"];
        // A route that was not called may have no counter, which reads as 0 renewals.
        renewals += counters.value("POST /api/v1/auth/refresh", int64_t(0));
        failures += failed.load();
        ++rounds;
        state.ResumeTiming();
    }
    state.counters["renewals_per_round"] = static_cast<double>(renewals) / static_cast<double>(rounds);
    state.counters["failed_calls"] = static_cast<double>(failures);
    // The totals are compared: 20 rounds pass with 20 renewals, while 21 or 19 mark the run as
    // failed.
    if (renewals != rounds || failures != 0)
        state.SkipWithError("expected exactly one renewal and no failure per round");
}
}  // namespace

// Wall time, because the main thread mostly sleeps in join while the calls run elsewhere.
BENCHMARK(BM_ConcurrentCallsAfterExpiry)->Unit(benchmark::kMillisecond)->Iterations(bench::sized(20, 1))->UseRealTime();

}  // namespace velmora

BENCHMARK_MAIN();
