// The production lists at the sizes the shot board and the project list must handle: an
// episode of 1,000 shots with 3 picks and 5 takes each, and 1,000 projects. Each call goes
// through the dispatcher, so the figure includes writing the JSON answer.
#include "app/dispatcher.h"
#include "command_table.h"
#include "db/ids.h"
#include "startup.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

namespace velmora {

namespace {
// Fills a fresh database with projects and one large episode by direct SQL, then times the two
// list commands on it through the dispatcher. Both benchmarks share one stand, and neither changes
// its rows. Each command runs once more after its timed loop to check the number of rows, so the
// sizes here are both what is inserted and what is expected back.
const int kProjects = bench::sized(1000, 20), kShots = bench::sized(1000, 20);
constexpr int kTakesPerShot = 5;

// Binds the values by position, the first to parameter 1. Strings are bound as text and everything
// else is read as a 64-bit integer, so a null does not fit here.
void exec(SQLite::Database& db, const char* sql, const std::vector<Json>& values) {
    SQLite::Statement st(db, sql);
    for (size_t i = 0; i < values.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        if (values[i].is_string()) st.bind(at, values[i].get<std::string>());
        else st.bind(at, values[i].get<int64_t>());
    }
    st.exec();
}

struct Stand {
    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher{states, all_commands()};
    Json episode_args;

    Stand() {
        auto conn = states.app->pool->acquire();
        SQLite::Database& db = *conn;
        // One transaction for all the rows, since committing each insert separately would make the
        // set-up far slower. An exception before the commit rolls everything back.
        SQLite::Transaction tx(db);
        // Declared outside the loop because the last project's id is used afterwards: that project
        // also owns the large episode and the three picked assets. It ends up with 4 episodes and
        // 5 assets, where the others have 3 and 2.
        std::string project;
        for (int p = 0; p < kProjects; ++p) {
            project = db::new_id();
            exec(db,
                 "INSERT INTO project (id, title, logline, media_root, created_at, updated_at) VALUES (?,?,?,?,?,?)",
                 {project, "项目 " + std::to_string(p), "A logline long enough to be realistic.", project, p, p});
            for (int e = 1; e <= 3; ++e)
                exec(db, "INSERT INTO episode (id, project_id, no) VALUES (?,?,?)", {db::new_id(), project, e});
            for (const char* kind : {"character", "scene"})
                exec(db, "INSERT INTO asset (id, project_id, kind, name, created_at, updated_at) VALUES (?,?,?,?,?,?)",
                     {db::new_id(), project, kind, kind, p, p});
        }

        std::vector<std::string> assets;
        for (const char* kind : {"character", "scene", "prop"}) {
            assets.push_back(db::new_id());
            exec(db, "INSERT INTO asset (id, project_id, kind, name, created_at, updated_at) VALUES (?,?,?,?,?,?)",
                 {assets.back(), project, kind, std::string(kind) + " one", 1, 1});
            // The picks below name version 1 of each asset, so that version is given a row of its
            // own.
            exec(db, "INSERT INTO asset_version (asset_id, version, desc_prompt, created_at) VALUES (?,?,?,?)",
                 {assets.back(), 1, "a description", 1});
        }
        const std::string episode = db::new_id();
        // Number 99 stays clear of episodes 1 to 3, which this project already has.
        exec(db, "INSERT INTO episode (id, project_id, no) VALUES (?,?,?)", {episode, project, 99});
        for (int s = 1; s <= kShots; ++s) {
            const std::string shot = db::new_id();
            char key[16];
            // Padded with zeros so that the keys sort as text in numeric order: 000002 comes
            // before 000010, whereas a plain 10 would sort before 2.
            std::snprintf(key, sizeof key, "%06d", s);
            exec(db,
                 "INSERT INTO shot (id, episode_id, scene_no, shot_no, order_key, action_prompt, dialogue) "
                 "VALUES (?,?,?,?,?,?,?)",
                 {shot, episode, 1 + s / 20, s, key, "The hero walks into the hall.", "我们走吧。"});
            for (const auto& asset : assets)
                exec(db, "INSERT INTO shot_asset (shot_id, asset_id, asset_version) VALUES (?,?,?)", {shot, asset, 1});
            // Each take has its own finished task, inserted first because the take stores its id.
            // The times never repeat: shot 7 uses 70 to 74 and shot 8 starts at 80.
            for (int t = 0; t < kTakesPerShot; ++t) {
                const std::string task = db::new_id();
                exec(db,
                     "INSERT INTO gen_task (id, kind, target_type, target_id, request, status, created_at, updated_at) "
                     "VALUES (?,?,?,?,?,?,?,?)",
                     {task, "video", "shot", shot, "{}", "succeeded", s * 10 + t, s * 10 + t});
                exec(db, "INSERT INTO take (id, shot_id, task_id, file_path, created_at) VALUES (?,?,?,?,?)",
                     {db::new_id(), shot, task, "p/episodes/e/shots/s/takes/t.mp4", s * 10 + t});
            }
        }
        tx.commit();
        episode_args = {{"episodeId", episode}};
    }
};

// Built on first use and then kept until the program ends, so both benchmarks read the same rows.
Stand& stand() {
    static Stand s;
    return s;
}

void run(benchmark::State& state, const char* command, const Json& args, size_t expected) {
    for (auto _ : state) {
        Outcome o = stand().dispatcher.run(command, args);
        if (o.kind != Outcome::Kind::Resolved) state.SkipWithError(o.body.c_str());
        benchmark::DoNotOptimize(o.body);
    }
    // A separate call outside the timed loop, so that parsing the answer does not count. A wrong
    // number of rows is reported as an error.
    Outcome o = stand().dispatcher.run(command, args);
    if (Json::parse(o.body).size() != expected) state.SkipWithError("unexpected number of rows");
}

// Reading the episode's arguments builds the stand, if it does not exist yet, before the timing
// starts.
void BM_ShotList1000(benchmark::State& state) { run(state, "shot_list", stand().episode_args, kShots); }
void BM_ProjectList1000(benchmark::State& state) { run(state, "project_list", Json::object(), kProjects); }
}  // namespace

BENCHMARK(BM_ShotList1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectList1000)->Unit(benchmark::kMillisecond);

}  // namespace velmora

BENCHMARK_MAIN();
