#pragma once
#include "app/dispatcher.h"
#include "shell/desktop/event_bridge.h"
#include "shell/desktop/gtk_dialogs.h"
#include "shell/desktop/keys_handed.h"
#include "shell/desktop/media_proxy.h"
#include "shell/desktop/schemes.h"
#include "shell/facilities/shell.h"

#include <filesystem>
#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace velmora {

// The one window "main": the web view fills it, under the page's own title bar, with the
// close, minimise and maximise buttons over its top-left corner. Lives on the GTK thread.
class MainWindow : public facilities::Window {
public:
    // `web_data_dir` keeps the web view's local storage; `update_config` drives self-update.
    // `dispatcher` is asked for once the web view exists, so the application may still be
    // starting meanwhile: WebKit's own set-up is the longer part.
    MainWindow(const std::filesystem::path& web_data_dir, const std::function<const Dispatcher&()>& dispatcher,
               updater::Config update_config);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window, maximised, and starts loading the front end.
    void show();
    bool restart_requested() const { return restart_requested_; }

    GtkWindow* window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }

    // facilities::Window, called from worker threads.
    void start_drag() override;
    void toggle_maximize() override;
    void restart() override;

private:
    bool shows_application(WebKitWebView* view) const;
    static gboolean remember_press(GtkWidget*, GdkEventButton* e, gpointer self);
    // The close button asks the page first: it stores what is pending, and asks the director
    // about edits only they can give up; the window quits once the page agrees.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    // Forgets the window GTK has destroyed, so that it is destroyed once.
    static void on_destroyed(GtkWidget*, gpointer self);
    void ask_page_to_close();
    void page_prepared(bool must_ask);
    void end_close_question();

    std::vector<std::string> origins_;
    GtkWindow* window_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<GtkDialogs> dialogs_;
    std::unique_ptr<facilities::Shell> shell_;
    std::unique_ptr<Schemes> schemes_;
    std::unique_ptr<EventBridge> events_;
    std::unique_ptr<MediaProxy> media_proxy_;
    std::unique_ptr<KeysHanded> keys_;
    struct Press {
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
    } last_press_;  // the press a drag of the window starts from
    bool restart_requested_ = false;
    GCancellable* closing_ = nullptr;  // set while the page answers a close
    guint close_timer_ = 0;            // the time limit of the page's storing
};

}  // namespace velmora
