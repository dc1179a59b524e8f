/*
 * Keeps the cancel request and the count of live deferrals under one mutex; a cancellation takes
 * effect once asked for and no deferral is left.
 */
#include "cancellation.h"

namespace mcp {

void Cancellation::cancel() {
    {
        std::lock_guard lk(mu_);
        asked_ = true;
    }
    cv_.notify_all();
}

bool Cancellation::cancelled() const {
    std::lock_guard lk(mu_);
    return in_effect();
}

bool Cancellation::wait_for(std::chrono::milliseconds d) const {
    std::unique_lock lk(mu_);
    return !cv_.wait_for(lk, d, [this] { return in_effect(); });
}

Cancellation::Deferral::Deferral(const Cancellation& cancellation) : cancellation_(cancellation) {
    std::lock_guard lk(cancellation_.mu_);
    // Read before the count goes up, since this deferral would itself hide the cancellation.
    too_late_ = cancellation_.in_effect();
    ++cancellation_.deferrals_;
}

Cancellation::Deferral::~Deferral() {
    {
        std::lock_guard lk(cancellation_.mu_);
        --cancellation_.deferrals_;
    }
    // The last deferral's end can put a pending cancellation into effect, so sleeping waiters must
    // check again.
    cancellation_.cv_.notify_all();
}

}  // namespace mcp
