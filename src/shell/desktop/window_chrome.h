#pragma once
#include <gtk/gtk.h>

// How the main window looks: its size limits, background, an empty title bar (the page draws
// its own) and the close, minimise and maximise buttons over the top-left corner of `content`.
namespace velmora::window_chrome {
// Returns the widget to put in the window: `content` with the buttons overlaid.
GtkWidget* dress(GtkWindow* window, GtkWidget* content);
void toggle_maximized(GtkWindow* window);
}  // namespace velmora::window_chrome
