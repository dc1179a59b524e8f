#include "shell/desktop/ui_thread.h"

#include <glib.h>

namespace velmora::ui_thread {
namespace {
gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void post(std::function<void()> job) {
    // An idle source on the default context: dispatched by the loop, in the order queued.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(job)), destroy);
}
}  // namespace velmora::ui_thread
