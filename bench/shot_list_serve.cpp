// shot_list of an episode of 1,000 shots over `velmora serve`, side by side with its floor: a
// bare server on the same HTTP library that runs the same query and writes byte-identical
// output, with no session, dispatcher or reply in between. What is left between the two is
// the cost of carrying the answer from the command to the socket.
#include "app/dispatcher.h"
#include "command_table.h"
#include "commands/common/shot_view.h"
#include "shell/serve_server.h"
#include "startup.h"
#include "support/production_rows.h"
#include "support/serve_sign_in.h"
#include "support/side_by_side.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <thread>

namespace velmora {

namespace {
constexpr int kShots = 1000, kCallsPerRound = 20, kRounds = 15;

// Compression would weigh the same on both sides and hide what differs.
const httplib::Headers kPlain{{"Accept-Encoding", "identity"}};

std::string make_episode(const States& states) {
    auto conn = states.app->pool->acquire();
    return bench::episode_with_tasked_shots(*conn, kShots);
}

// A server on its own thread, stopped when it goes.
template <class Server>
struct Running {
    Server& server;
    std::thread thread;
    Running(Server& s, std::function<void()> serve) : server(s), thread(std::move(serve)) {}
    ~Running() {
        server.stop();
        thread.join();
    }
};

void BM_ShotListOverServe(benchmark::State& state) {
    TempDir dir;
    const States states = startup::setup(dir.path(), {.resume_tasks = false});
    const std::string episode = make_episode(states);
    const std::string arguments = R"({"episodeId":")" + episode + "\"}";

    Dispatcher dispatcher(states, all_commands());
    ServeServer serve(dispatcher, "bench-token");
    const int serve_port = serve.bind(0);
    Running<ServeServer> serving(serve, [&] { serve.listen(); });

    httplib::Server floor;
    floor.set_tcp_nodelay(true);
    floor.set_keep_alive_max_count(std::numeric_limits<size_t>::max());
    floor.Post("/shots", [&](const httplib::Request& req, httplib::Response& res) {
        auto conn = states.app->pool->acquire();
        res.body = shot::episode_shot_views_json(*conn, Json::parse(req.body).at("episodeId")).text;
        res.set_header("Content-Type", "application/json; charset=utf-8");
    });
    const int floor_port = floor.bind_to_any_port("127.0.0.1");
    Running<httplib::Server> flooring(floor, [&] { floor.listen_after_bind(); });

    httplib::Client serve_client("127.0.0.1", serve_port), floor_client("127.0.0.1", floor_port);
    for (auto* client : {&serve_client, &floor_client}) client->set_keep_alive(true);  // as a browser does
    httplib::Headers headers = serve_sign_in(serve_client, "/?token=bench-token").command_headers();
    headers.insert(kPlain.begin(), kPlain.end());
    const auto fetch = [&](httplib::Client& client, const char* path, const httplib::Headers& h) {
        auto res = client.Post(path, h, arguments, "application/json");
        if (!res || res->status != 200) throw std::runtime_error(std::string(path) + " failed");
        return std::move(res->body);
    };
    const std::string ours = fetch(serve_client, "/ipc/shot_list", headers);
    if (ours != fetch(floor_client, "/shots", kPlain)) return state.SkipWithError("the two answers differ");

    const auto calls = [&](httplib::Client& client, const char* path, const httplib::Headers& h) {
        return [&, path] {
            for (int i = 0; i < kCallsPerRound; ++i) benchmark::DoNotOptimize(fetch(client, path, h));
        };
    };
    for (auto _ : state) {
        const auto r =
            bench::compare("shot_list of " + std::to_string(kShots) + " shots (" + std::to_string(ours.size()) +
                               " bytes), " + std::to_string(kCallsPerRound) + " calls a side",
                           {"velmora serve", calls(serve_client, "/ipc/shot_list", headers)},
                           {"same query and bytes on a bare server", calls(floor_client, "/shots", kPlain)}, kRounds);
        bench::count_ratios(state, r);
    }
}
BENCHMARK(BM_ShotListOverServe)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
