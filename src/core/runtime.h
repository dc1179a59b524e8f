#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>

namespace velmora {

// Worker threads for commands, background work and the loopback server's connections.
// Grows whenever every worker is busy, so a long call (a render, a slow cloud request, an open
// event stream) never holds up another, up to a ceiling beyond which jobs wait their turn;
// idle workers retire after a while.
class Runtime {
public:
    struct Limits {
        size_t max_workers = std::numeric_limits<size_t>::max();
        std::chrono::milliseconds retire_after = std::chrono::minutes(1);
    };

    // The process's runtime for commands and background work: never finished.
    static Runtime& shared();

    explicit Runtime(Limits limits) : limits_(limits) {}
    void spawn(std::function<void()> job);
    // Runs the queued jobs to their end and waits until every worker has gone.
    void finish();

private:
    void work();

    const Limits limits_;
    std::mutex lock_;
    std::condition_variable wake_, gone_;
    std::deque<std::function<void()>> jobs_;
    size_t idle_ = 0, workers_ = 0;
    bool finishing_ = false;
};

}  // namespace velmora
