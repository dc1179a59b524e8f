/*
 * Keeps a bounded table of sessions behind one mutex. begin counts a request in and returns a Use
 * whose destructor calls release to count it out; while the count is above zero, make_room passes
 * the session over. A Use refers back to its Sessions object, which must therefore outlive it.
 */
#include "sessions.h"

#include "random_ids.h"

namespace mcp {
namespace {

constexpr size_t kMaxSessions = 1000;

}  // namespace

std::optional<std::string> Sessions::open() {
    std::string id = random_hex_id();
    std::lock_guard lk(mu_);
    // Room is made only at the limit, and one erased entry is enough for the one added below.
    if (sessions_.size() >= kMaxSessions && !make_room()) return std::nullopt;
    sessions_[id] = Session{Clock::now()};
    return id;
}

bool Sessions::make_room() {
    // Ranks candidates: setup-only before worked, then the least recently used.
    const auto gives_way_before = [](const Session& a, const Session& b) {
        // A setup-only session used a second ago goes before a worked one idle for an hour; time
        // decides only between equals.
        return a.worked != b.worked ? !a.worked : a.last_used < b.last_used;
    };
    auto victim = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->second.requests == 0 && (victim == sessions_.end() || gives_way_before(it->second, victim->second)))
            victim = it;
    if (victim == sessions_.end()) return false;
    sessions_.erase(victim);
    return true;
}

bool Sessions::touch(const std::string& id) {
    std::lock_guard lk(mu_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return false;
    it->second.last_used = Clock::now();
    return true;
}

std::shared_ptr<Sessions::Use> Sessions::begin(const std::string& id, bool work) {
    std::lock_guard lk(mu_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return nullptr;
    auto use = std::make_shared<Use>(*this, id);  // before counting: it may fail for memory
    it->second.last_used = Clock::now();
    // Sticky: a later setup request does not turn a worked session back into a setup-only one.
    it->second.worked = it->second.worked || work;
    ++it->second.requests;
    return use;
}

void Sessions::release(const std::string& id) {
    std::lock_guard lk(mu_);
    // A session closed during its request is gone already.
    if (auto it = sessions_.find(id); it != sessions_.end()) {
        --it->second.requests;
        it->second.last_used = Clock::now();
    }
}

bool Sessions::close(const std::string& id) {
    std::lock_guard lk(mu_);
    return sessions_.erase(id) > 0;
}

}  // namespace mcp
