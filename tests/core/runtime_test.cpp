#include "core/runtime.h"

#include "support/own_user.h"
#include "support/test_limit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <sstream>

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
            const auto until = std::chrono::steady_clock::now() + kTestLimit;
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
    EXPECT_TRUE(pool.finish_within(kTestLimit));
    EXPECT_EQ(done, 3);
}
// A job whose worker the system refuses is taken back at once: it never runs later behind the
// back of a caller that was told it failed, and the runtime goes on as before, whether other
// workers were busy at the time or none was there.
TEST(Runtime, ARefusedWorkerTakesBackItsJobAndTheRuntimeGoesOn) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    for (const int busy : {0, 1, 3}) {
        const std::string report = own_user::in_child([busy](const own_user::ThreadCap& cap) {
            std::ostringstream said;
            Runtime pool({});
            std::promise<void> release;
            const auto released = release.get_future().share();
            std::latch all_busy(busy);
            for (int i = 0; i < busy; ++i)
                pool.spawn([&all_busy, released] {
                    all_busy.count_down();
                    released.wait();
                });
            all_busy.wait();
            std::atomic<int> refused_ran{0}, later_ran{0};
            cap.impose();
            try {
                pool.spawn([&] { ++refused_ran; });
                said << "a job was taken although no thread could start; ";
            } catch (const Runtime::NoThread& e) {
                if (e.code() != std::errc::resource_unavailable_try_again) said << "refused as " << e.what() << "; ";
            }
            cap.lift();
            release.set_value();  // the busy workers are free: a job still queued would run now
            pool.spawn([&] { ++later_ran; });
            if (!pool.finish_within(kTestLimit)) said << "the runtime never finished; ";
            if (refused_ran != 0) said << "the refused job ran; ";
            if (later_ran != 1) said << "a later job ran " << later_ran << " times; ";
            return said.str();
        });
        EXPECT_EQ(report, "") << busy << " busy workers";
    }
}
}  // namespace

}  // namespace velmora
