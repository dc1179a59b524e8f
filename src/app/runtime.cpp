/*
 * Runs queued jobs on detached threads, with lock_ guarding both the queue and the idle count.
 */
#include "app/runtime.h"
#include <chrono>
#include <thread>

Runtime& Runtime::shared() {
    static Runtime* runtime = new Runtime();  // never destroyed: detached workers may outlive main
    return *runtime;
}

void Runtime::spawn(std::function<void()> job) {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
    // Idle workers must outnumber the jobs already waiting: with one job ahead, two idle suffice,
    // but one idle means a new thread.
    if (idle_ > jobs_.size() - 1) {
        wake_.notify_one();
        return;
    }
    std::thread([this] { work(); }).detach();
}

void Runtime::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        if (jobs_.empty()) {
            ++idle_;
            const bool woke = wake_.wait_for(guard, std::chrono::minutes(1), [this] { return !jobs_.empty(); });
            --idle_;
            if (!woke) return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Released while the job runs, so it can itself call spawn().
        guard.unlock();
        job();
        guard.lock();
    }
}
