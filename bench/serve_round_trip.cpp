// Round trip of a trivial command over `velmora serve` beside the floor of the same loopback:
// a minimal echo server on the same HTTP library, one kept-alive client for each. Rounds
// alternate between the sides; each round's median per request is kept, and the rounds'
// min/median/max and the ratio of medians are printed with the machine's load.
#include "app/dispatcher.h"
#include "command_table.h"
#include "queue/task_queue.h"
#include "shell/serve_server.h"
#include "startup.h"
#include "support/serve_session.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <httplib.h>
#include <thread>
#include <vector>

namespace velmora {

namespace {
// Runs an echo server and the real serve server in one process, each on its own thread, and times
// small POST requests to both. Every round yields one median per side, and the summary is computed
// and printed once all rounds are done. The echo side must stay first in the list of sides,
// because the others are divided by entry 0.
const int kRounds = bench::sized(9, 1);
const int kRequestsPerRound = bench::sized(2000, 20);

using Clock = std::chrono::steady_clock;

// The median microseconds of one request over a round.
double round_median(const std::function<bool()>& request) {
    std::vector<double> times;
    times.reserve(kRequestsPerRound);
    for (int i = 0; i < kRequestsPerRound; ++i) {
        const auto start = Clock::now();
        // A failed request ends the program, since its time would distort the median.
        if (!request()) {
            std::fprintf(stderr, "request failed\n");
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Puts only the middle element in its sorted place, which is cheaper than a full sort. For
    // 2,000 times that is index 1000, the upper of the two middle values.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

struct Summary {
    double min, median, max;
};
// Works on a copy, so the caller's values stay in round order, which the ratios within each round
// depend on. Needs at least one value.
Summary summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
}  // namespace

int measure() {
    httplib::Server echo;
    // Without this, small answers could be held back to be merged with later data, which would
    // raise the floor.
    echo.set_tcp_nodelay(true);
    // Lifts the limit on requests per connection, so that the one client is not made to reconnect
    // partway through.
    echo.set_keep_alive_max_count(std::numeric_limits<size_t>::max());
    echo.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "application/json; charset=utf-8");
    });
    // Bound before the thread starts, so the port is known and the socket exists when the client
    // connects.
    const int echo_port = echo.bind_to_any_port("127.0.0.1");
    std::thread echo_thread([&] { echo.listen_after_bind(); });

    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher(states, all_commands());
    ServeServer server(dispatcher, "bench-token");
    const int port = server.bind(0);
    std::thread serve_thread([&] { server.listen(); });

    const auto echo_client = bench::loopback_client(echo_port), serve_client = bench::loopback_client(port);
    const httplib::Headers headers = bench::sign_in(*serve_client, "/?token=bench-token");

    const auto call = [&](const char* command) {
        // The command is captured by value because it is a parameter of the outer lambda and is
        // gone by the time the request runs. The client and headers live as long as measure()
        // does.
        return [&, command] {
            auto res = serve_client->Post(std::string("/ipc/") + command, headers, "{}", "application/json");
            return res && res->status == 200;
        };
    };
    const std::function<bool()> floor = [&] {
        auto res = echo_client->Post("/echo", "{}", "application/json");
        return res && res->status == 200;
    };
    const std::vector<std::pair<const char*, std::function<bool()>>> sides = {
        {"echo floor", floor}, {"mcp_status", call("mcp_status")}, {"settings_get", call("settings_get")}};

    std::vector<std::vector<double>> medians(sides.size());
    for (auto& [name, request] : sides) round_median(request);  // warm-up
    for (int r = 0; r < kRounds; ++r)
        for (size_t s = 0; s < sides.size(); ++s) {
            // With three sides, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so no side always
            // goes first.
            const size_t side = (s + static_cast<size_t>(r)) % sides.size();  // alternate the order
            medians[side].push_back(round_median(sides[side].second));
        }

    std::printf("load average: %s\n", load_average().c_str());
    std::printf("%-14s %10s %10s %10s %8s   %s\n", "side", "min us", "median us", "max us", "÷ echo",
                "side ÷ echo within each round: min median max");
    const double floor_median = summarise(medians[0]).median;
    for (size_t s = 0; s < sides.size(); ++s) {
        const Summary sum = summarise(medians[s]);
        std::vector<double> ratios;
        // Divides by the echo median of the same round, so load that slows both sides largely
        // cancels out: 60 µs over 40 µs gives 1.5. The echo row itself is 1.00 throughout.
        for (int r = 0; r < kRounds; ++r) ratios.push_back(medians[s][r] / medians[0][r]);
        const Summary within = summarise(ratios);
        std::printf("%-14s %10.1f %10.1f %10.1f %8.2f   %.2f %.2f %.2f\n", sides[s].first, sum.min, sum.median, sum.max,
                    sum.median / floor_median, within.min, within.median, within.max);
    }

    // Each server is stopped before its thread is joined, because the thread ends only when
    // listening does. The queue stops last, when no more commands can arrive.
    server.stop();
    serve_thread.join();
    echo.stop();
    echo_thread.join();
    states.queue->stop();
    return 0;
}

}  // namespace velmora

int main() { return velmora::measure(); }
