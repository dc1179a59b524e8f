#include "shell/desktop/page_recovery.h"

#include <chrono>
#include <iostream>
#include <optional>

namespace velmora::page_recovery {
namespace {
// A page that ends again sooner than this after it was loaded again is not loaded once more.
constexpr std::chrono::seconds kSettled{10};

struct Recovery {
    // When the page was last loaded again, if ever.
    std::optional<std::chrono::steady_clock::time_point> reloaded;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "exceeded its memory limit";
    default:
        return "was ended";
    }
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* recovery = static_cast<Recovery*>(data);
    std::cerr << "velmora: the page's process " << reason_text(reason);
    // Ended on purpose (the window is going): nothing to bring back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        std::cerr << "\n";
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (recovery->reloaded && now - *recovery->reloaded < kSettled) {
        std::cerr << " again right after it was loaded again; it is left as it is\n";
        return;
    }
    std::cerr << "; loading the page again\n";
    recovery->reloaded = now;
    webkit_web_view_reload(view);
}
}  // namespace

void watch(WebKitWebView* view) {
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(on_terminated), new Recovery{},
        +[](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, static_cast<GConnectFlags>(0));
}

}  // namespace velmora::page_recovery
