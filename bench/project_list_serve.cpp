// project_list of 100 projects over `velmora serve`, side by side with its floor
// (support/serve_beside_floor.h): the same query on a bare server, its rows written to the same
// JSON bytes by hand.
#include "queue/task_queue.h"
#include "startup.h"
#include "support/plain_json.h"
#include "support/production_rows.h"
#include "support/serve_beside_floor.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

namespace velmora {

namespace {
const int kProjects = bench::sized(100, 5), kEpisodesEach = 3, kCallsPerRound = bench::sized(200, 2),
          kRounds = bench::sized(15, 1);

void make_projects(SQLite::Database& db) {
    SQLite::Transaction tx(db);
    for (int p = 0; p < kProjects; ++p) {
        bench::ProductionRows rows(db);
        for (int e = 1; e <= kEpisodesEach; ++e) rows.episode(e);
    }
    // Each its own time, so that the order of the list is the same whatever sorts it.
    db.exec("UPDATE project SET created_at = rowid, updated_at = rowid");
    tx.commit();
}

// The projects not archived, newest change first, each with its numbers of episodes and assets.
std::string projects(bench::FloorDatabase& db, const std::string&) {
    SQLite::Statement& st = db.query(
        "SELECT p.id, p.title, p.title_en, p.genre, p.logline, p.aspect_ratio, p.style_prompt, "
        "p.negative_prompt, p.media_root, p.created_at, p.updated_at, p.archived, "
        "(SELECT COUNT(*) FROM episode e WHERE e.project_id = p.id), "
        "(SELECT COUNT(*) FROM asset a WHERE a.project_id = p.id) "
        "FROM project p WHERE p.archived = 0 ORDER BY p.updated_at DESC");
    static const char* const names[] = {"id",           "title",        "title_en",        "genre",      "logline",
                                        "aspect_ratio", "style_prompt", "negative_prompt", "media_root", "created_at",
                                        "updated_at",   "archived",     "episode_count",   "asset_count"};
    std::string out = "[";
    while (st.executeStep()) {
        if (out.size() > 1) out += ',';
        out += '{';
        bench::plain_json::members(out, st, names);
        out += '}';
    }
    return out + "]";
}

void BM_ProjectListOverServe(benchmark::State& state) {
    TempDir dir;
    const States states = startup::setup(dir.path(), {.resume_tasks = false});
    make_projects(*states.app->pool->acquire());
    bench::ServeBesideFloor sides(states, projects);
    for (auto _ : state)
        bench::count_ratios(state, sides.compare("project_list of " + std::to_string(kProjects) + " projects",
                                                 "project_list", "{}", kCallsPerRound, kRounds));
    states.queue->stop();
}
BENCHMARK(BM_ProjectListOverServe)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
