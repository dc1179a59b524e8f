// shot_list of an episode of 100 shots, each with one generation task, on an account that
// also holds 50,000 tasks of other shots, side by side with the same episode on an account
// with no other tasks: a long task history must not slow the shot board down.
#include "app/dispatcher.h"
#include "command_table.h"
#include "startup.h"
#include "support/production_rows.h"
#include "support/side_by_side.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

namespace velmora {

namespace {
constexpr int kShots = 100;
const int kOtherTasks = bench::sized(50000, 200), kCallsPerRound = bench::sized(20, 2), kRounds = bench::sized(15, 1);

struct Stand {
    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher{states, all_commands()};
    Json episode_args;

    explicit Stand(int other_tasks) {
        auto conn = states.app->pool->acquire();
        SQLite::Transaction tx(*conn);
        bench::ProductionRows rows(*conn);
        const std::string board = rows.episode(1);
        for (int s = 1; s <= kShots; ++s) rows.task(rows.shot(board, s), s);
        // The history: ten tasks for each of a long run of shots in another episode.
        const std::string other = rows.episode(2);
        std::string target;
        for (int t = 0; t < other_tasks; ++t) {
            if (t % 10 == 0) target = rows.shot(other, t / 10 + 1);
            rows.task(target, 1000 + t);
        }
        tx.commit();
        episode_args = {{"episodeId", board}};
    }

    void list() {
        for (int i = 0; i < kCallsPerRound; ++i) {
            const Outcome o = dispatcher.run("shot_list", episode_args);
            if (o.kind != Outcome::Kind::Resolved || Json::parse(o.body).size() != kShots)
                throw std::runtime_error("shot_list failed: " + o.body);
        }
    }
};

void BM_ShotListWithTaskHistory(benchmark::State& state) {
    Stand history(kOtherTasks), none(0);
    for (auto _ : state) {
        const auto r = bench::compare("shot_list of 100 shots, 20 calls a side",
                                      {"with 50,000 other tasks", [&] { history.list(); }},
                                      {"with no other tasks", [&] { none.list(); }}, kRounds);
        bench::count_ratios(state, r);
    }
}
BENCHMARK(BM_ShotListWithTaskHistory)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
