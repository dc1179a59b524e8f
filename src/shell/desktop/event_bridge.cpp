#include "shell/desktop/event_bridge.h"

#include "shell/desktop/ui_thread.h"

namespace velmora {

namespace {
std::string script_for(const std::string& name, const Json& payload) {
    // ASCII-only JSON: a valid script whatever the payload's text holds.
    const std::string args =
        Json(name).dump(-1, ' ', true) + "," + payload.dump(-1, ' ', true, Json::error_handler_t::replace);
    return "window.__VELMORA_EVENT__&&window.__VELMORA_EVENT__(" + args + ");";
}
}  // namespace

EventBridge::EventBridge(EventHub& hub, WebKitWebView* view) : hub_(hub) {
    token_ = hub_.attach([pending = pending_, view](const std::string& name, const Json& payload) {
        bool first;
        {
            std::lock_guard guard(pending->lock);
            first = pending->scripts.empty();
            pending->scripts.push_back(script_for(name, payload));
        }
        if (!first) return;  // a delivery is already queued and will take this one too
        ui_thread::post([pending, view] {
            std::deque<std::string> scripts;
            {
                std::lock_guard guard(pending->lock);
                if (!pending->alive) return;
                scripts.swap(pending->scripts);
            }
            // Scripts run in the page in the order they are handed over.
            for (const auto& s : scripts)
                webkit_web_view_evaluate_javascript(view, s.c_str(), static_cast<gssize>(s.size()), nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
        });
    });
}

EventBridge::~EventBridge() {
    hub_.detach(token_);
    std::lock_guard guard(pending_->lock);
    pending_->alive = false;
}

}  // namespace velmora
