/* The reference of the window start benchmark: the least a WebKitGTK program does to show a
 * page, a window of velmora's size holding a web view that loads a small page (a card with a
 * heading, two fields and a button, on velmora's colours). It quits when its window closes. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* const kPage =
    "<!doctype html><html><head><meta charset='utf-8'><style>"
    "body{margin:0;height:100vh;background:radial-gradient(ellipse at 50% -10%,#1c2233,#111216 55%);"
    "color:#e9e7e2;font-family:sans-serif;font-size:13.5px}"
    ".card{width:400px;margin:0 auto;padding:64px 0}"
    "h1{text-align:center;font-size:26px}"
    "form{background:#1a1b21;border:1px solid #262832;border-radius:16px;padding:24px}"
    "input,button{display:block;width:100%;box-sizing:border-box;margin:8px 0;padding:10px;border-radius:9px}"
    "input{background:#111216;border:1px solid #2b2d35;color:#e9e7e2}"
    "button{background:#e8a33d;border:0;color:#111216;font-weight:bold}"
    "</style></head><body><div class='card'><h1>Velmora</h1><form>"
    "<input placeholder='E-mail'><input type='password' placeholder='Password'><button>Sign in</button>"
    "</form></div></body></html>";

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
