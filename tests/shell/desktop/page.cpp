/*
 * Turns WebKit's callback-style calls into blocking ones for tests, and reads windows, buttons and
 * pixels back from GTK and the screen. in_page and save_snapshot each start an asynchronous call
 * with a pointer to a struct on their own stack, then turn the GTK main loop through spin_until
 * until the callback sets done in that struct. The answers arrive only while that loop turns, so
 * these calls belong on the thread that runs GTK's default main context.
 */
#include "page.h"

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace velmora {

std::filesystem::path artifacts_dir() {
    const auto dir = std::filesystem::path(VELMORA_BIN).parent_path() / "artifacts";
    std::filesystem::create_directories(dir);
    return dir;
}

// The condition is tested before the clock, so one that already holds gives true even with zero
// seconds. It runs again on every pass and should therefore be cheap.
bool spin_until(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        // The iteration above does not block, so without this pause an idle wait would keep a core
        // busy. The pause is skipped while events are pending, so a busy page is not slowed down.
        if (!g_main_context_pending(nullptr)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {
struct PageAnswer {
    bool done = false;
    std::string json, error;
};

// The finish call gives either a value, which this function owns and must unref, or null with
// error set. done is set last on both paths, because in_page reads the other fields as soon as it
// sees it.
void page_answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* answer = static_cast<PageAnswer*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        gchar* text = jsc_value_to_string(value);
        answer->json = text ? text : "null";
        g_free(text);
        g_object_unref(value);
    } else {
        answer->error = error->message;
        g_error_free(error);
    }
    answer->done = true;
}

struct Snapshot {
    std::filesystem::path png;
    bool done = false;
};

void snapshot_taken(GObject* source, GAsyncResult* result, gpointer data) {
    auto* snapshot = static_cast<Snapshot*>(data);
    if (cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
        cairo_surface_write_to_png(s, snapshot->png.c_str());
        cairo_surface_destroy(s);
    }
    snapshot->done = true;
}

GdkPixbuf* screen_region(int x, int y, int width, int height) {
    return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
}
}  // namespace

Json in_page(WebKitWebView* view, const std::string& body) {
    PageAnswer answer;
    // The inner async function lets body use return and await, and the outer await makes
    // JSON.stringify see the value rather than a promise. A body of "return 1 + 1;" comes back as
    // the text "2".
    const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
    webkit_web_view_call_async_javascript_function(view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   page_answered, &answer);
    if (!spin_until([&] { return answer.done; }, 30)) throw std::runtime_error("the page did not answer: " + body);
    // An exception thrown by the script, or a promise it rejects, ends up here as the error's
    // message.
    if (!answer.error.empty()) throw std::runtime_error(answer.error);
    return Json::parse(answer.json);
}

void save_snapshot(WebKitWebView* view, const std::filesystem::path& png) {
    Snapshot snapshot{png};
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 snapshot_taken, &snapshot);
    spin_until([&] { return snapshot.done; }, 30);
}

// GTK gives the caller the list but no references to the windows, so only the list is freed and
// the returned pointer is borrowed. The loop runs to the end: with two visible windows of the same
// title, the later one in the list is returned.
GtkWindow* toplevel_titled(const std::string& title) {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(w->data));
        if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_WINDOW(w->data);
    }
    g_list_free(all);
    return found;
}

std::vector<std::string> button_labels(GtkDialog* dialog) {
    std::vector<std::string> labels;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(dialog)));
    G_GNUC_END_IGNORE_DEPRECATIONS
    for (GList* b = buttons; b; b = b->next)
        if (GTK_IS_BUTTON(b->data)) labels.emplace_back(gtk_button_get_label(GTK_BUTTON(b->data)));
    g_list_free(buttons);
    return labels;
}

// Looks at every second pixel of every second row, so a 100 by 100 region costs 2,500 reads. A
// colour found only on skipped pixels is not counted.
size_t colours_on_screen(int x, int y, int width, int height) {
    GdkPixbuf* pixels = screen_region(x, y, width, height);
    std::set<uint32_t> seen;
    const int stride = gdk_pixbuf_get_rowstride(pixels), channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    for (int row = 0; row < height; row += 2)
        for (int col = 0; col < width; col += 2) {
            // Rows may be padded, so the row offset uses the stride, not width times channels:
            // with stride 304 and 3 channels, row 2, column 4 is at 608 + 12 = 620. A fourth
            // channel, if there is one, is stepped over and not counted as colour.
            const guchar* p = data + row * stride + col * channels;
            seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    g_object_unref(pixels);
    return seen.size();
}

void save_screen(int x, int y, int width, int height, const std::filesystem::path& png) {
    GdkPixbuf* pixels = screen_region(x, y, width, height);
    gdk_pixbuf_save(pixels, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixels);
}

}  // namespace velmora
