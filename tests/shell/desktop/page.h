#pragma once
#include "core/json.h"

#include <filesystem>
#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace velmora {

// Driving the GTK loop and looking into the page and the screen, as a person at the window
// would see them.

// Where the tests keep their screenshots: build/artifacts/.
std::filesystem::path artifacts_dir();

// Runs the GTK loop until `done` holds or `seconds` pass; true when it held.
bool spin_until(const std::function<bool()>& done, int seconds);

// Runs `body`, the body of an async function, in the page; its value comes back as JSON.
Json in_page(WebKitWebView* view, const std::string& body);

// The visible part of the page, as a PNG file.
void save_snapshot(WebKitWebView* view, const std::filesystem::path& png);

// A visible top-level window of this process with this title (a dialog the page opened).
GtkWindow* toplevel_titled(const std::string& title);
std::vector<std::string> button_labels(GtkDialog* dialog);

// A region of the screen: how many distinct colours it shows (the interface's text and
// controls make many, a blank window a handful), and a PNG of it.
size_t colours_on_screen(int x, int y, int width, int height);
void save_screen(int x, int y, int width, int height, const std::filesystem::path& png);

}  // namespace velmora
