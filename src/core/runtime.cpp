#include "core/runtime.h"

#include "core/own_threads.h"

namespace velmora {

Runtime& Runtime::shared() {
    static Runtime* runtime = new Runtime(Limits{});  // never destroyed: exit handlers must not wait for it
    return *runtime;
}

Runtime::~Runtime() { finish(); }

void Runtime::spawn(std::function<void()> job) {
    std::unique_lock guard(lock_);
    reap(guard);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size() || workers_ >= limits_.max_workers) {
        wake_.notify_one();
        return;
    }
    try {
        start_worker();
    } catch (...) {
        // Workers take jobs only under the lock held here, so the last job is still this one:
        // a job refused its worker is taken back, never run later behind its caller's back.
        jobs_.pop_back();
        throw;
    }
}

void Runtime::start_worker() {
    refused_as_no_thread("no worker thread", [this] {
        const auto slot = threads_.emplace(threads_.end());
        try {
            *slot = std::thread([this, slot] { work(slot); });
        } catch (...) {
            threads_.erase(slot);
            throw;
        }
    });
    ++workers_;
}

void Runtime::finish() { finish_within(std::chrono::milliseconds::max()); }

bool Runtime::finish_within(std::chrono::milliseconds grace) {
    std::unique_lock guard(lock_);
    finishing_ = true;
    wake_.notify_all();
    const bool all_gone = grace == std::chrono::milliseconds::max()
                              ? (gone_.wait(guard, [this] { return workers_ == 0; }), true)
                              : gone_.wait_for(guard, grace, [this] { return workers_ == 0; });
    finishing_ = false;
    reap(guard);
    return all_gone;
}

void Runtime::reap(std::unique_lock<std::mutex>& guard) {
    if (retired_.empty()) return;
    Threads done = std::move(retired_);
    retired_.clear();
    guard.unlock();
    for (auto& thread : done) thread.join();  // each has left its loop: only its exit remains
    guard.lock();
}

void Runtime::work(Threads::iterator self) {
    std::unique_lock guard(lock_);
    for (;;) {
        if (jobs_.empty()) {
            if (finishing_) break;
            ++idle_;
            const bool woke =
                wake_.wait_for(guard, limits_.retire_after, [this] { return !jobs_.empty() || finishing_; });
            --idle_;
            if (!woke) break;
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        guard.lock();
    }
    --workers_;
    retired_.splice(retired_.end(), threads_, self);
    gone_.notify_all();
}

}  // namespace velmora
