#pragma once
#include <array>
#include <cstddef>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmora {

// Counts the key presses a web view has handed to its page since the page was loaded. WebKit
// sends the page one key at a time, each once the last was handled, so keys typed just before
// the window's close may still be on their way when the close reaches the page: the page waits
// until it has seen this many.
class KeysHanded {
public:
    explicit KeysHanded(WebKitWebView* view);
    KeysHanded(const KeysHanded&) = delete;
    KeysHanded& operator=(const KeysHanded&) = delete;

    guint count() const { return count_; }

private:
    static gboolean on_key_press(GtkWidget*, GdkEventKey* e, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    // A key the page left unhandled comes back through GTK as the same event (same time and
    // key), possibly after later keys: the last keys counted are remembered to count it once.
    struct Key {
        guint32 time = 0;
        guint16 keycode = 0;
    };
    std::array<Key, 256> recent_{};
    guint count_ = 0;
};

}  // namespace velmora
