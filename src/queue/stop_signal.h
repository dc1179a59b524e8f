#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora::queue {
// Raised once when the queue stops; waits between polls end early on it.
class StopSignal {
public:
    void raise() {
        {
            std::lock_guard guard(lock_);
            raised_ = true;
        }
        changed_.notify_all();
    }
    // Waits up to the given time; true when the signal was raised meanwhile (or before).
    bool wait_for(std::chrono::duration<double> timeout) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [this] { return raised_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool raised_ = false;
};
}  // namespace velmora::queue
