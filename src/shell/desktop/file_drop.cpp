#include "shell/desktop/file_drop.h"

#include <string>
#include <vector>

namespace velmora::file_drop {
namespace {
// WebKit asks for the dragged data while the pointer moves and drops with what it has, so the
// paths are kept per drag and sent when the drop happens (or when data arrives after it).
struct Drag {
    explicit Drag(const AppHandle* app) : handle(app) {}

    const AppHandle* handle;
    GdkDragContext* context = nullptr;  // identity only, never dereferenced
    std::vector<std::string> paths;
    bool have_paths = false;
    bool dropped = false;
};

void send(Drag& drag) {
    drag.handle->emit("file_drop", Json{{"paths", drag.paths}});
    drag.context = nullptr;
    drag.have_paths = drag.dropped = false;
}

void start_if_new(Drag& drag, GdkDragContext* context) {
    if (drag.context == context) return;
    drag.context = context;
    drag.paths.clear();
    drag.have_paths = drag.dropped = false;
}

void received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint, gpointer user) {
    auto& drag = *static_cast<Drag*>(user);
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    start_if_new(drag, context);
    drag.paths.clear();
    for (gchar** u = uris; *u; ++u) {
        if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
            drag.paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    drag.have_paths = true;
    if (drag.dropped) send(drag);
}

gboolean dropped(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer user) {
    auto& drag = *static_cast<Drag*>(user);
    start_if_new(drag, context);
    drag.dropped = true;
    if (drag.have_paths) send(drag);
    return FALSE;  // WebKit goes on to deliver the drop to the page
}
}  // namespace

void watch(WebKitWebView* view, const AppHandle* handle) {
    auto* drag = new Drag(handle);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(received), drag);
    g_signal_connect(view, "drag-drop", G_CALLBACK(dropped), drag);
    g_object_weak_ref(
        G_OBJECT(view), [](gpointer d, GObject*) { delete static_cast<Drag*>(d); }, drag);
}
}  // namespace velmora::file_drop
