#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora {

// Worker threads for commands, background work and the loopback server's connections.
// Grows whenever every worker is busy, so a long call (a render, a slow cloud request, an open
// event stream) never holds up another, up to a ceiling beyond which jobs wait their turn;
// idle workers retire after a while. Every worker is joined, never detached, so none can
// still run while the process tears down its statics.
class Runtime {
public:
    struct Limits {
        size_t max_workers = std::numeric_limits<size_t>::max();
        std::chrono::milliseconds retire_after = std::chrono::minutes(1);
    };

    // The system refused the thread a job needed (the process or its user at their limit, or
    // no memory for its stack): the job was not kept and never runs.
    struct NoThread : std::system_error {
        using std::system_error::system_error;
    };

    // The process's runtime for commands and background work; the program finishes it
    // before it exits.
    static Runtime& shared();

    explicit Runtime(Limits limits) : limits_(limits) {}
    ~Runtime();
    // Runs the job on a worker: an idle one, a new one, or (at the ceiling) the next one free.
    // Throws NoThread when it needed a new worker and the system refused the thread; the
    // runtime then stays as it was before the call.
    void spawn(std::function<void()> job);
    // Runs the queued jobs to their end and waits until every worker has gone.
    void finish();
    // The same, giving up after `grace`: false when a job still runs then (its thread stays
    // with the runtime). Either way the runtime takes jobs again afterwards.
    bool finish_within(std::chrono::milliseconds grace);

private:
    using Threads = std::list<std::thread>;
    // Starts a worker in a slot made beforehand, so nothing can fail once its thread runs.
    void start_worker();
    void work(Threads::iterator self);
    // Joins the threads of workers that have retired.
    void reap(std::unique_lock<std::mutex>& guard);

    const Limits limits_;
    std::mutex lock_;
    std::condition_variable wake_, gone_;
    std::deque<std::function<void()>> jobs_;
    Threads threads_, retired_;
    size_t idle_ = 0, workers_ = 0;
    bool finishing_ = false;
};

}  // namespace velmora
