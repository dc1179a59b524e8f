// Threads a command starts for its own work, under a real limit on its user's threads: a
// refused thread is told apart from a failure of the work, and shared work is done all the
// same by the runs that did start.
#include "core/own_threads.h"

#include "support/own_user.h"

#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velmora {

namespace {
TEST(OwnThreads, ARefusedThreadComesAsNoThreadAndItsBodyNeverRuns) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    // The checks inside the child are handed back as text, so an empty report means that all of
    // them held.
    const std::string report = own_user::in_child([](const own_user::ThreadCap& cap) {
        std::ostringstream said;
        std::atomic<int> ran{0};
        cap.impose();
        try {
            start_thread([&] { ++ran; }).join();
            said << "a thread started although the limit allows none; ";
        } catch (const Runtime::NoThread& e) {
            // This is EAGAIN, the error the system gives when a limit refuses a thread.
            if (e.code() != std::errc::resource_unavailable_try_again) said << "refused as " << e.what() << "; ";
        }
        cap.lift();
        if (ran != 0) said << "the refused body ran; ";
        // The counter carries on from the refused start, so exactly 1 afterwards means that only
        // this body ran. The join makes the count final before it is read.
        start_thread([&] { ++ran; }).join();
        if (ran != 1) said << "a thread started after the limit was lifted ran " << ran << " times; ";
        return said.str();
    });
    EXPECT_EQ(report, "");
}

// Every piece of the work is done exactly once, however many of the threads asked for start;
// a failing piece is raised once all runs have stopped.
TEST(OwnThreads, SharedWorkIsDoneByTheRunsThatStarted) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    constexpr size_t kPieces = 200;
    struct Case {
        const char* name;
        bool capped;
        // Both 0 and 1 are expected to leave all the work to the calling thread.
        size_t runs;
        std::optional<size_t> failing;
    } cases[] = {
        {"threads refused", true, 4, std::nullopt},      {"threads to be had", false, 4, std::nullopt},
        {"the caller alone", false, 1, std::nullopt},    {"no run asked for", false, 0, std::nullopt},
        {"a piece fails, threads refused", true, 4, 17}, {"a piece fails, threads to be had", false, 4, 17},
    };
    for (const auto& c : cases) {
        const std::string report = own_user::in_child([&c](const own_user::ThreadCap& cap) {
            std::ostringstream said;
            std::vector<std::atomic<int>> done(kPieces);
            std::atomic<size_t> next{0};
            // Guards ids, since several runs may insert into the set at once.
            std::mutex ids_mutex;
            std::set<std::thread::id> ids;
            const auto caller = std::this_thread::get_id();
            std::string raised;
            if (c.capped) cap.impose();
            try {
                run_shared(c.runs, [&](const std::atomic<bool>& failed) {
                    {
                        const std::lock_guard lock(ids_mutex);
                        ids.insert(std::this_thread::get_id());
                    }
                    // The shared counter gives each index to one run only. The flag is tested
                    // first, so a run that sees a failure claims no further piece; a run that
                    // draws 200 or more finds nothing left and stops.
                    for (size_t i; !failed && (i = next++) < kPieces;) {
                        // Thrown before the count goes up, so done[17] stays 0 in the failing
                        // cases. An empty optional equals no index, so the other cases never
                        // throw.
                        if (c.failing == i) throw std::runtime_error("piece " + std::to_string(i) + " failed");
                        ++done[i];
                    }
                });
            } catch (const std::exception& e) { raised = e.what(); }
            // Reached after a raised failure too, because the catch above swallows it.
            cap.lift();
            size_t once = 0;
            for (size_t i = 0; i < kPieces; ++i) {
                if (done[i] > 1) said << "piece " << i << " was done " << done[i].load() << " times; ";
                once += done[i] == 1;
            }
            // With a failing piece the total is not checked, as runs may stop early: the caller
            // alone would do pieces 0 to 16 and leave once at 17.
            if (c.failing) {
                if (raised != "piece " + std::to_string(*c.failing) + " failed") said << "raised '" << raised << "'; ";
                if (done[*c.failing] != 0) said << "the failed piece counts as done; ";
            } else {
                if (!raised.empty()) said << "raised '" << raised << "'; ";
                if (once != kPieces) said << "only " << once << " pieces were done; ";
            }
            // Under the cap no other thread can start, so the caller must be the only one seen,
            // even with 4 runs asked for.
            if ((c.capped || c.runs <= 1) && ids != std::set<std::thread::id>{caller})
                said << "the work ran on " << ids.size() << " threads, not on the caller's alone; ";
            // An upper bound only: with 4 runs, fewer threads may be seen. For 0 runs the bound is
            // 1, the caller itself.
            if (ids.size() > std::max<size_t>(c.runs, 1)) said << "the work ran on " << ids.size() << " threads; ";
            return said.str();
        });
        EXPECT_EQ(report, "") << c.name;
    }
}
}  // namespace

}  // namespace velmora
