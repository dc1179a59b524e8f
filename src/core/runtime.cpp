#include "core/runtime.h"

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
    ++workers_;
    std::thread thread([this] { work(); });
    const auto id = thread.get_id();
    threads_.emplace(id, std::move(thread));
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
    std::vector<std::thread> done = std::move(retired_);
    retired_.clear();
    guard.unlock();
    for (auto& thread : done) thread.join();  // each has left its loop: only its exit remains
    guard.lock();
}

void Runtime::work() {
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
    auto self = threads_.extract(std::this_thread::get_id());
    retired_.push_back(std::move(self.mapped()));
    gone_.notify_all();
}

}  // namespace velmora
