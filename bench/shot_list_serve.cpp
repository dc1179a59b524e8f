// shot_list of an episode of 100, 1,000 and 10,000 shots over `velmora serve`, side by side
// with its floor (support/serve_beside_floor.h): the same queries on a bare server, their rows
// written to the same JSON bytes by hand. What is left between the two is the cost of the
// command's own reading and writing and of carrying the answer from the command to the socket.
#include "queue/task_queue.h"
#include "startup.h"
#include "support/plain_json.h"
#include "support/production_rows.h"
#include "support/serve_beside_floor.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <tuple>
#include <unordered_map>

namespace velmora {

namespace {
const int kCallsPerRound = bench::sized(20, 2), kRounds = bench::sized(15, 1);

// The shot views of an episode, read with the command's queries and written plainly: the
// completing rows first, by shot id, then each shot as its row comes.
std::string shot_views(bench::FloorDatabase& db, const std::string& body) {
    const std::string episode = Json::parse(body).at("episodeId");
    using bench::plain_json::members;
    std::unordered_map<std::string, std::string> picks;  // shot id → its written asset entries
    SQLite::Statement& pick = db.query(
        "SELECT sa.shot_id, sa.asset_id, sa.asset_version, sa.variant_key, a.name, a.kind "
        "FROM shot_asset sa JOIN asset a ON a.id = sa.asset_id JOIN shot s ON s.id = sa.shot_id "
        "WHERE s.episode_id = ? "
        "ORDER BY CASE a.kind WHEN 'character' THEN 0 WHEN 'scene' THEN 1 ELSE 2 END, sa.rowid");
    pick.bind(1, episode);
    while (pick.executeStep()) {
        std::string& out = picks[pick.getColumn(0).getString()];
        out += out.empty() ? "{" : ",{";
        static const char* const names[] = {"shot_id", "asset_id", "asset_version", "variant_key", "name", "kind"};
        members(out, pick, names);
        out += '}';
    }
    std::unordered_map<std::string, int64_t> takes;
    SQLite::Statement& count = db.query(
        "SELECT s.id, (SELECT COUNT(*) FROM take t WHERE t.shot_id = s.id) FROM shot s "
        "WHERE s.episode_id = ?");
    count.bind(1, episode);
    while (count.executeStep()) takes[count.getColumn(0).getString()] = count.getColumn(1).getInt64();
    struct Newest {
        int64_t at;
        std::string id, status;
    };
    std::unordered_map<std::string, Newest> newest;
    SQLite::Statement& task = db.query(
        "SELECT g.target_id, g.status, g.created_at, g.id FROM gen_task g JOIN shot s "
        "ON s.id = g.target_id WHERE g.target_type = 'shot' AND s.episode_id = ?");
    task.bind(1, episode);
    while (task.executeStep()) {
        Newest seen{task.getColumn(2).getInt64(), task.getColumn(3).getString(), task.getColumn(1).getString()};
        auto [it, first] = newest.try_emplace(task.getColumn(0).getString(), seen);
        if (!first && std::tie(seen.at, seen.id) > std::tie(it->second.at, it->second.id)) it->second = seen;
    }

    SQLite::Statement& shot = db.query(
        "SELECT id, episode_id, scene_no, shot_no, order_key, duration_s, action_prompt, dialogue, "
        "gen_mode, selected_take_id FROM shot WHERE episode_id = ? ORDER BY order_key");
    shot.bind(1, episode);
    static const char* const names[] = {"id",         "episode_id",    "scene_no", "shot_no",  "order_key",
                                        "duration_s", "action_prompt", "dialogue", "gen_mode", "selected_take_id"};
    std::string out = "[";
    while (shot.executeStep()) {
        if (out.size() > 1) out += ',';
        out += '{';
        members(out, shot, names);
        const std::string id = shot.getColumn(0).getString();
        out += ",\"assets\":[";
        if (auto it = picks.find(id); it != picks.end()) out += it->second;
        out += "],\"take_count\":";
        bench::plain_json::integer(out, takes[id]);
        out += ",\"last_task_status\":";
        if (auto it = newest.find(id); it != newest.end()) bench::plain_json::text(out, it->second.status);
        else out += "null";
        out += '}';
    }
    return out + "]";
}

void BM_ShotListOverServe(benchmark::State& state) {
    const int shots = static_cast<int>(state.range(0));
    TempDir dir;
    const States states = startup::setup(dir.path(), {.resume_tasks = false});
    const std::string episode = bench::episode_with_tasked_shots(*states.app->pool->acquire(), shots);
    bench::ServeBesideFloor sides(states, shot_views);
    for (auto _ : state)
        bench::count_ratios(state, sides.compare("shot_list of " + std::to_string(shots) + " shots", "shot_list",
                                                 R"({"episodeId":")" + episode + "\"}", kCallsPerRound, kRounds));
    states.queue->stop();
}
BENCHMARK(BM_ShotListOverServe)
    ->ArgsProduct({bench::smoke_run() ? std::vector<int64_t>{20} : std::vector<int64_t>{100, 1000, 10000}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
