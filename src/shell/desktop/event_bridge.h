#pragma once
#include "app/event_sink.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <webkit2/webkit2.h>

namespace velmora {

// Delivers native events to the page: emitted on any thread, they are queued in order and
// handed to `window.__VELMORA_EVENT__(name, payload)` on the GTK thread.
class EventBridge {
public:
    EventBridge(EventHub& hub, WebKitWebView* view);
    ~EventBridge();
    EventBridge(const EventBridge&) = delete;
    EventBridge& operator=(const EventBridge&) = delete;

private:
    EventHub& hub_;
    EventHub::Token token_;
    // Shared with queued deliveries, which may run after the bridge is gone.
    struct Pending {
        std::mutex lock;
        std::deque<std::string> scripts;
        bool alive = true;
    };
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace velmora
