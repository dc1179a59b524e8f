#pragma once
#include "core/json.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velmora {

// Where native events go: each transport (window, serve, a test) implements one.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(const std::string& name, const OJson& payload) = 0;
};

// Fans events out to every attached sink; emitting from any thread is safe.
class EventHub : public EventSink {
public:
    using Token = size_t;
    Token attach(std::function<void(const std::string&, const OJson&)> listener);
    void detach(Token token);
    void emit(const std::string& name, const OJson& payload) override;

private:
    std::mutex lock_;
    Token next_ = 1;
    std::vector<std::pair<Token, std::function<void(const std::string&, const OJson&)>>> listeners_;
};

}  // namespace velmora
