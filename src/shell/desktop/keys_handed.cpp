/*
 * Key presses are counted as GTK delivers them to the web view, skipping events already seen, and
 * the count starts over when a new document is committed.
 */
#include "shell/desktop/keys_handed.h"

#include <algorithm>

namespace velmora {

KeysHanded::KeysHanded(WebKitWebView* view) {
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

gboolean KeysHanded::on_key_press(GtkWidget*, GdkEventKey* e, gpointer self) {
    auto* keys = static_cast<KeysHanded*>(self);
    const auto& recent = keys->recent_;
    const bool again = std::any_of(recent.begin(), recent.end(),
                                   [e](const Key& k) { return k.time == e->time && k.keycode == e->hardware_keycode; });
    // The array is a ring: with 256 keys counted, the next one overwrites slot 0, the oldest.
    if (!again) keys->recent_[keys->count_++ % recent.size()] = {e->time, e->hardware_keycode};
    return FALSE;  // the view handles it as ever
}

void KeysHanded::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new document counts its keys from none.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<KeysHanded*>(self)->count_ = 0;
}

}  // namespace velmora
