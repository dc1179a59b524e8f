/*
 * Tracks running calls in a mutex-guarded multimap: a Guard holds an entry for its lifetime, and
 * cancel and cancel_all reach the Cancellation it shares with the map.
 */
#include "in_flight_calls.h"

namespace mcp {

InFlightCalls::Guard::Guard(InFlightCalls& calls, std::string key)
    : calls_(calls), key_(std::move(key)), cancellation_(std::make_shared<Cancellation>()) {
    std::lock_guard lk(calls_.mu_);
    // Checked under the lock cancel_all takes, so no call slips in uncancelled around shutdown.
    if (calls_.closed_) cancellation_->cancel();
    calls_.calls_.emplace(key_, cancellation_);
}

InFlightCalls::Guard::~Guard() {
    std::lock_guard lk(calls_.mu_);
    auto [first, last] = calls_.calls_.equal_range(key_);
    for (auto it = first; it != last; ++it) {
        // Keys may repeat; the pointer singles out this guard's entry.
        if (it->second == cancellation_) {
            calls_.calls_.erase(it);
            break;
        }
    }
}

void InFlightCalls::cancel(const std::string& key) {
    std::lock_guard lk(mu_);
    auto [first, last] = calls_.equal_range(key);
    for (auto it = first; it != last; ++it) it->second->cancel();
}

void InFlightCalls::cancel_all() {
    std::lock_guard lk(mu_);
    closed_ = true;
    for (auto& [key, c] : calls_) c->cancel();
}

}  // namespace mcp
