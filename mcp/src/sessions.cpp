#include "sessions.h"

#include "random_ids.h"

#include <algorithm>

namespace mcp {
namespace {

constexpr size_t kMaxSessions = 1000;

}  // namespace

std::string Sessions::open() {
    std::string id = random_hex_id();
    std::lock_guard lk(mu_);
    if (last_used_.size() >= kMaxSessions) {
        auto oldest = std::min_element(last_used_.begin(), last_used_.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        last_used_.erase(oldest);
    }
    last_used_[id] = std::chrono::steady_clock::now();
    return id;
}

bool Sessions::touch(const std::string& id) {
    std::lock_guard lk(mu_);
    auto it = last_used_.find(id);
    if (it == last_used_.end()) return false;
    it->second = std::chrono::steady_clock::now();
    return true;
}

bool Sessions::close(const std::string& id) {
    std::lock_guard lk(mu_);
    return last_used_.erase(id) > 0;
}

}  // namespace mcp
