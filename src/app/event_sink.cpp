#include "app/event_sink.h"

namespace velmora {

EventHub::Token EventHub::attach(std::function<void(const std::string&, const OJson&)> listener) {
    std::lock_guard guard(lock_);
    listeners_.emplace_back(next_, std::move(listener));
    return next_++;
}

void EventHub::detach(Token token) {
    std::lock_guard guard(lock_);
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void EventHub::emit(const std::string& name, const OJson& payload) {
    // Listeners run under the lock so events reach each of them in emission order.
    std::lock_guard guard(lock_);
    for (auto& [_, listener] : listeners_) listener(name, payload);
}

}  // namespace velmora
