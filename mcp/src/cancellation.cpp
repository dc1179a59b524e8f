#include "cancellation.h"

namespace mcp {

void Cancellation::cancel() {
    {
        std::lock_guard lk(mu_);
        cancelled_ = true;
    }
    cv_.notify_all();
}

bool Cancellation::cancelled() const {
    std::lock_guard lk(mu_);
    return cancelled_;
}

bool Cancellation::wait_for(std::chrono::milliseconds d) const {
    std::unique_lock lk(mu_);
    return !cv_.wait_for(lk, d, [this] { return cancelled_; });
}

}  // namespace mcp
