// The resident memory of `velmora serve` after answering shot_list for an episode of 10,000
// shots, against the same server's idle size measured before: the server must hand the
// memory of a large answer back. Each round lists the episode and then asks for a small
// answer, reading the resident size after each.
#include "startup.h"
#include "support/child_process.h"
#include "support/production_rows.h"
#include "support/serve_session.h"
#include "support/side_by_side.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <httplib.h>
#include <thread>

namespace velmora {

namespace {
const int kShots = bench::sized(10000, 50), kRounds = bench::sized(7, 1);

// The kernel gives VmRSS in kB, so a line of 51200 kB returns 50.0; stod skips the padding before
// the number and stops at the unit. A process that has exited has no such line, so this throws
// rather than returning zero.
double resident_mb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    throw std::runtime_error("no VmRSS");
}

// A fixed wait, not a check: memory the server gives back later than this still counts as held.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The connection and the app state close on return, so this process no longer has the data
// directory open when the server starts on it.
std::string make_episode(const std::filesystem::path& data_dir) {
    const States states = startup::setup(data_dir, {.resume_tasks = false});
    auto conn = states.app->pool->acquire();
    return bench::episode_with_tasked_shots(*conn, kShots);
}

void BM_MemoryAfterLargeList(benchmark::State& state) {
    TempDir data;
    const std::string episode = make_episode(data.path());
    // Port 0 lets the system pick a free port, so the real one must be read from the server's
    // first line.
    ChildProcess server({VELMORA_BIN, "serve", "--port", "0"}, {"VELMORA_DATA_DIR=" + data.path().string()});
    const std::string url = server.first_line();
    // Searching from the end passes over the colon of the scheme. For a line ending in ":4321/abc"
    // the port is "4321", and "/abc" goes to sign_in.
    const auto port_at = url.rfind(':') + 1;
    const auto client = bench::loopback_client(std::stoi(url.substr(port_at, url.find('/', port_at) - port_at)));
    const httplib::Headers headers = bench::sign_in(*client, url.substr(url.find('/', port_at)));
    auto call = [&](const std::string& command, const std::string& body) {
        const auto r = client->Post("/ipc/" + command, headers, body, "application/json");
        if (!r || r->status != 200) throw std::runtime_error(command + " failed");
        return r->body.size();
    };
    // One small request first, so that what the server allocates once for its first answer counts
    // as idle size, not as growth from the list.
    call("settings_get", "{}");
    settle();
    const double idle = resident_mb(server.pid());

    for (auto _ : state) {
        std::vector<double> after_list, after_small;
        size_t answer = 0;
        for (int round = 0; round < kRounds; ++round) {
            answer = call("shot_list", R"({"episodeId":")" + episode + "\"}");
            settle();
            // The baseline stays the same for all rounds, so memory kept from one round to the
            // next shows as a rising figure.
            after_list.push_back(resident_mb(server.pid()) - idle);
            call("settings_get", "{}");
            settle();
            after_small.push_back(resident_mb(server.pid()) - idle);
        }
        const auto l = bench::spread(after_list), s = bench::spread(after_small);
        std::printf("resident memory over idle (%.1f MB) after a %zu-byte shot_list of %d shots, %d rounds, load %s\n",
                    idle, answer, kShots, kRounds, bench::load_average().c_str());
        std::printf("  after the list         min %6.1f  median %6.1f  max %6.1f MB\n", l.min, l.median, l.max);
        std::printf("  after a small answer   min %6.1f  median %6.1f  max %6.1f MB\n", s.min, s.median, s.max);
        state.counters["idle_MB"] = idle;
        state.counters["over_idle_after_list_median_MB"] = l.median;
        state.counters["over_idle_after_list_max_MB"] = l.max;
        state.counters["over_idle_after_small_max_MB"] = s.max;
    }
}
// The rounds inside do the repeating. The reported time includes the waits, 4.2 s for 7 rounds of
// two, so the counters are the result.
BENCHMARK(BM_MemoryAfterLargeList)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
