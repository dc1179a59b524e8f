/*
 * Prepares the main window and lays its own close, minimize and maximize buttons over the page.
 * The style sheet is installed once for the whole screen and reaches the widgets through the style
 * classes that are set here. The caller gets back an overlay holding the content and must put it
 * into the window itself; nothing here shows the window.
 */
#include "shell/desktop/window_chrome.h"

#include "shell/facilities/app_context.h"

namespace velmora::window_chrome {
namespace {
constexpr int kWidth = 1280, kHeight = 820, kMinWidth = 980, kMinHeight = 640;

// #111216, the page's own background, so no other colour shows while it loads. The buttons
// sit in the 78 × 40 pixel corner that the page's title bar leaves free.
constexpr const char* kStyle = R"css(
window.velmora-main, window.velmora-main overlay { background-color: #111216; }
.velmora-window-buttons { margin: 14px 0 0 14px; }
.velmora-window-buttons button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0 8px 0 0; border: none; border-radius: 6px;
  box-shadow: none; background-image: none;
}
.velmora-window-buttons button.close { background-color: #ff5f57; }
.velmora-window-buttons button.minimize { background-color: #febc2e; }
.velmora-window-buttons button.maximize { background-color: #28c840; }
.velmora-window-buttons button:hover { opacity: 0.8; }
)css";

void install_style() {
    // The provider applies to the whole screen, so adding it for each window would only stack
    // copies. The flag has no lock, as GTK calls stay on one thread.
    static bool installed = false;
    if (installed) return;
    installed = true;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
    // The screen keeps its own reference to the provider. Application priority places these rules
    // above the theme's, which would otherwise give the buttons its own padding and borders.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

GtkWidget* button(const char* style_class, const char* tooltip, GCallback on_click, GtkWindow* window) {
    GtkWidget* b = gtk_button_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(b), style_class);
    gtk_widget_set_tooltip_text(b, tooltip);
    gtk_widget_set_can_focus(b, FALSE);  // keyboard focus stays in the page
    // Keeps the button at its own height; the default would stretch it to fill the box and spoil
    // the round shape.
    gtk_widget_set_valign(b, GTK_ALIGN_START);
    // Swapped, so the window arrives as the handler's first argument and functions such as
    // gtk_window_close can be connected directly.
    g_signal_connect_swapped(b, "clicked", on_click, window);
    return b;
}
}  // namespace

GtkWidget* dress(GtkWindow* window, GtkWidget* content) {
    install_style();
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window)), "velmora-main");
    gtk_window_set_title(window, app_context::kWindowTitle);
    gtk_window_set_default_size(window, kWidth, kHeight);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GdkGeometry limits{};
    limits.min_width = kMinWidth;
    limits.min_height = kMinHeight;
    // The mask names the fields GTK should read; the zeroed maximum and step sizes are ignored.
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    // An empty, hidden title bar: the window keeps its frame and shadow, the page reaches the
    // top edge and the title text is never drawn.
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // Keeps a later gtk_widget_show_all on the window from revealing the bar.
    gtk_widget_set_no_show_all(titlebar, TRUE);
    // Must be set before the window is shown, as GTK may not honour a title bar given to a visible
    // window.
    gtk_window_set_titlebar(window, titlebar);

    // Three buttons of 12 pixels with 8 after each, behind a 14 pixel margin, end at 74 of the 78
    // pixels. In height, 14 + 12 = 26 of 40 are used.
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "velmora-window-buttons");
    // Start alignment on both axes keeps the box in the top left corner and no larger than its
    // buttons, so the rest of the page still receives clicks.
    gtk_widget_set_halign(buttons, GTK_ALIGN_START);
    gtk_widget_set_valign(buttons, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(buttons), button("close", "Close", G_CALLBACK(gtk_window_close), window), FALSE, FALSE,
                       0);
    gtk_box_pack_start(GTK_BOX(buttons), button("minimize", "Minimize", G_CALLBACK(gtk_window_iconify), window), FALSE,
                       FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), button("maximize", "Maximize", G_CALLBACK(toggle_maximized), window), FALSE,
                       FALSE, 0);

    GtkWidget* overlay = gtk_overlay_new();
    // The content is the overlay's main child and fills it; the buttons are added as an overlay
    // child and so are drawn above it.
    gtk_container_add(GTK_CONTAINER(overlay), content);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
    return overlay;
}

void toggle_maximized(GtkWindow* window) {
    // Asks the window for its state instead of keeping a flag, so it stays right when the window
    // manager maximizes or restores the window.
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
    else gtk_window_maximize(window);
}
}  // namespace velmora::window_chrome
