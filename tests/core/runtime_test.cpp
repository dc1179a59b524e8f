#include "core/runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>

namespace velmora {

namespace {
// Long-lived connections (an event stream, a render) each keep a thread: jobs that can only
// finish together need as many threads at once, which the pool starts as they come.
TEST(Runtime, StartsAThreadForEachJobThatFindsNoIdleOne) {
    constexpr int kJobs = 12;
    Runtime pool({.max_workers = kJobs});
    std::latch all_started(kJobs);
    std::atomic<int> finished{0};
    for (int i = 0; i < kJobs; ++i)
        pool.spawn([&] {
            all_started.count_down();
            // Bounded wait: a pool that cannot run them all at once fails instead of hanging.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!all_started.try_wait() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (all_started.try_wait()) ++finished;
        });
    pool.finish();
    EXPECT_EQ(finished, kJobs);
}

TEST(Runtime, StaysUnderItsCeilingAndFinishesQueuedJobsBeforeItEnds) {
    Runtime pool({.max_workers = 2});
    std::atomic<int> running{0}, most{0}, done{0};
    for (int i = 0; i < 20; ++i)
        pool.spawn([&] {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --running;
            ++done;
        });
    pool.finish();
    EXPECT_EQ(done, 20);
    EXPECT_LE(most, 2);
    EXPECT_GE(most, 1);
}

// At exit the program waits a short while for work still running; a job that outlasts it is
// reported, and the runtime stays usable (a later finish waits for everything).
TEST(Runtime, FinishWithinReportsAJobThatOutlastsTheGrace) {
    Runtime pool({});
    std::promise<void> release;
    std::atomic<int> done{0};
    pool.spawn([&, released = release.get_future().share()] {
        released.wait();
        ++done;
    });
    pool.spawn([&] { ++done; });
    EXPECT_FALSE(pool.finish_within(std::chrono::milliseconds(50)));
    release.set_value();
    pool.spawn([&] { ++done; });
    EXPECT_TRUE(pool.finish_within(std::chrono::seconds(60)));
    EXPECT_EQ(done, 3);
}
}  // namespace

}  // namespace velmora
