#include "core/runtime.h"
#include <thread>

namespace velmora {

Runtime& Runtime::shared() {
    static Runtime* runtime = new Runtime(Limits{});  // never destroyed: detached workers may outlive main
    return *runtime;
}

void Runtime::spawn(std::function<void()> job) {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size() || workers_ >= limits_.max_workers) {
        wake_.notify_one();
        return;
    }
    ++workers_;
    std::thread([this] { work(); }).detach();
}

void Runtime::finish() {
    std::unique_lock guard(lock_);
    finishing_ = true;
    wake_.notify_all();
    gone_.wait(guard, [this] { return workers_ == 0; });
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
    gone_.notify_all();
}

}  // namespace velmora
