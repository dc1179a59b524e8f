// Queue figures: how much recovering 1,000 unfinished tasks delays the first answered
// command, and resident memory as the queue grows with four jobs running at once.
#include "app/dispatcher.h"
#include "command_table.h"
#include "db/ids.h"
#include "db/migrations.h"
#include "queue/task_queue.h"
#include "queue/task_request.h"
#include "secure/tokens.h"
#include "services/settings.h"
#include "startup.h"
#include "support/devcloud_process.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <fstream>
#include <thread>

namespace velmora {

namespace {
// Writes unfinished tasks straight into the database, then measures what they cost the queue: the
// time from start-up to a first answer, and the memory held as more of them wait. Both benchmarks
// store their settings before start-up and stop the queue before their temporary directory is
// removed. The first lets start-up resume the tasks, while the second starts without resuming and
// calls recover() itself after each batch.
void insert_tasks(db::Pool& pool, int count) {
    TaskRequest req;
    req.prompt = "queued shot";
    req.project_id = "p";
    auto conn = pool.acquire();
    SQLite::Transaction tx(*conn);
    SQLite::Statement st(*conn,
                         "INSERT INTO gen_task(id,kind,target_type,target_id,request,created_at,updated_at) "
                         "VALUES(?,'video','shot','s',?,?,?)");
    for (int i = 0; i < count; ++i) {
        st.bind(1, db::new_id());
        st.bind(2, req.to_text());
        st.bind(3, db::now_ms());
        st.bind(4, db::now_ms());
        st.exec();
        // An executed statement must be reset before it can be bound again for the next row.
        st.reset();
    }
    tx.commit();
}

// Takes the number from the VmRSS line: six characters of label are cut off, leading blanks are
// skipped and reading stops at the unit. Returns 0 if the file or the line is absent.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Start-up to the first answered command, with `range(0)` unfinished tasks left in the
// database (their cloud address answers nothing, so each fails quickly once it runs).
void BM_FirstCommandAfterStart(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        {
            // The inner scope lets go of this pool before start-up opens the same directory.
            auto pool = db::init((dir / "velmora.db").string());
            settings::set(*pool, "server_base_url", "http://127.0.0.1:9/api");
            insert_tasks(*pool, static_cast<int>(state.range(0)));
        }
        state.ResumeTiming();
        States states = startup::setup(dir.path(), {.resume_tasks = true});
        Dispatcher dispatcher(states, all_commands());
        benchmark::DoNotOptimize(dispatcher.run("task_count", Json::object()));
        state.PauseTiming();
        // Stopping the queue is kept out of the measured time.
        states.queue->stop();
        state.ResumeTiming();
    }
}
// The run with 0 tasks is the baseline, and the difference from the run with 1,000 is the cost of
// recovery. Wall time is used because the queue's work on other threads would not show in this
// thread's processor time.
BENCHMARK(BM_FirstCommandAfterStart)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::sized(5, 1));

// Four permits, jobs that never finish: memory as 10, 100 and 1,000 tasks wait.
void BM_MemoryAsTheQueueGrows(benchmark::State& state) {
    test_support::DevcloudProcess cloud;
    cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
    auto user = cloud.post_control(
        "/__dev/users",
        {{"email", "b@example.com"}, {"password", "secret-pass"}, {"credits", 100000000}, {"tokens", true}});
    TempDir dir;
    {
        auto pool = db::init((dir / "velmora.db").string());
        settings::set(*pool, "server_base_url", cloud.base_url());
        settings::set(*pool, "concurrency", "4");
    }
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    // Saved before the first recover(), so that the tasks start with a signed-in account.
    secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
    int queued = 0;
    for (auto _ : state) {
        for (int target : {10, 100, 1000}) {
            state.PauseTiming();
            // Adds only what is lacking: 10, then 90, then 900 rows. This needs rising targets and
            // a single iteration, as a second pass would begin with 1,000 already queued.
            insert_tasks(*states.app->pool, target - queued);
            queued = target;
            // The rows went in without the queue being told, so it has to be made to look for
            // them. The pause that follows gives it time to start jobs before memory is read.
            states.queue->recover();
            std::this_thread::sleep_for(std::chrono::milliseconds(bench::sized(2000, 200)));
            state.counters["rss_kb_at_" + std::to_string(target)] = static_cast<double>(resident_kb());
            state.ResumeTiming();
        }
    }
    states.queue->stop();
}
// The results are the memory counters; the work itself is done while the timer is paused.
BENCHMARK(BM_MemoryAsTheQueueGrows)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
