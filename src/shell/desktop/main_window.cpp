#include "shell/desktop/main_window.h"

#include "commands/edit/render_registry.h"
#include "shell/desktop/file_drop.h"
#include "shell/desktop/page_recovery.h"
#include "shell/desktop/ui_thread.h"
#include "shell/desktop/web_view_policy.h"
#include "shell/desktop/window_chrome.h"
#include "shell/facilities/app_context.h"
#include "shell/facilities/navigation.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace velmora {

namespace {
#ifdef VELMORA_DEV_BUILD
constexpr bool kDevelopment = true;
#else
constexpr bool kDevelopment = false;
#endif
constexpr const char* kDevServer = "http://localhost:1420";  // the front end's development server

// The page's answer to a close: `prepare` waits for the `keys` handed to the page so far, stores
// what is pending and says whether to ask the director first (edits only they can give up,
// typing that could not be stored, a video being exported as `rendering` says); `confirm` asks,
// about the `renders` (JSON) running now as well. A page without them (not yet loaded, another
// origin) has nothing to keep, and the window then asks nothing: quitting stops any render.
constexpr const char* kPrepareClose =
    "const close = window.__VELMORA_CLOSE__;\n"
    "return close ? await close.prepare(keys, rendering > 0) : false;";
constexpr const char* kConfirmClose =
    "const close = window.__VELMORA_CLOSE__;\n"
    "return close ? await close.confirm(JSON.parse(renders)) : true;";
// How long the page may take to store what is pending before the window closes without it: a
// hung page must not keep the window open. Longer than the page waits for keys still on their
// way (12 s at most, on a machine busy enough to hand them over that slowly), so that what
// arrived is stored.
constexpr guint kPrepareSeconds = 15;

// The page's answer; empty when the call was cancelled (the window is going), `failed` when the
// page could not answer: a page that fails must not keep the window open.
std::optional<bool> page_answer(GObject* view, GAsyncResult* result, bool failed) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        // Said on the way out: a window that closed without its question is explained here.
        if (!cancelled) std::cerr << "velmora: the page could not answer the close: " << error->message << "\n";
        g_error_free(error);
        return cancelled ? std::nullopt : std::optional(failed);
    }
    const bool yes = jsc_value_to_boolean(value);
    g_object_unref(value);
    return yes;
}

WebKitWebContext* new_context(const std::filesystem::path& web_data_dir) {
    const std::string data = (web_data_dir / "data").string(), cache = (web_data_dir / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // A document viewer's model turns the memory cache off, and the page's module preloads (the
    // first route's chunk, fetched beside the start module) are then fetched a second time when
    // the route renders, on the way to the first screen.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    return context;
}

WebKitWebView* new_view(WebKitWebContext* context) {
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, kDevelopment);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    const GdkRGBA background{0x11 / 255.0, 0x12 / 255.0, 0x16 / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &background);
    return view;
}
}  // namespace

MainWindow::MainWindow(const std::filesystem::path& web_data_dir,
                       const std::function<const Dispatcher&()>& started_dispatcher, updater::Config update_config)
    : origins_{app_context::kOrigin} {
    if constexpr (kDevelopment) origins_.emplace_back(kDevServer);
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    context_ = new_context(web_data_dir);
    view_ = new_view(context_);
    const Dispatcher& dispatcher = started_dispatcher();
    dialogs_ = std::make_shared<GtkDialogs>(window_);
    const States& states = dispatcher.states();
    shell_ = std::make_unique<facilities::Shell>(
        states, std::move(update_config), [d = dialogs_] { return d; }, this);
    schemes_ = std::make_unique<Schemes>(
        context_, dispatcher, *shell_,
        Schemes::Config{origins_, app_context::content_security_policy(app_context::built_in_hosts()),
                        states.app->media_store->root(), [this](WebKitWebView* v) { return shows_application(v); }});
    events_ = std::make_unique<EventBridge>(*states.handle->events, view_);
    media_proxy_ = std::make_unique<MediaProxy>(states.app->media_store->root());
    // Plain-http pages and media of other origins (the development server, a stand-in's media
    // host) load directly.
    std::vector<std::string> direct{app_context::built_in_hosts().media};
    if constexpr (kDevelopment) direct.emplace_back(kDevServer);
    media_proxy_->attach(webkit_web_context_get_website_data_manager(context_), view_, direct);
    web_view_policy::apply(view_, &origins_);
    page_recovery::watch(view_);
    file_drop::watch(view_, states.handle.get());

    // The last press on the page: where a drag of the window, asked for by the page, starts.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(remember_press), this);
    keys_ = std::make_unique<KeysHanded>(view_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    // GTK may destroy the window itself (a display that goes away): it is then never destroyed twice.
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroyed), this);
    gtk_container_add(GTK_CONTAINER(window_), window_chrome::dress(window_, GTK_WIDGET(view_)));
}

MainWindow::~MainWindow() {
    events_.reset();  // no event reaches the page once it is going
    end_close_question();
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(context_);
}

void MainWindow::on_destroyed(GtkWidget*, gpointer self) { static_cast<MainWindow*>(self)->window_ = nullptr; }

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<MainWindow*>(self)->ask_page_to_close();
    return TRUE;  // the window stays until the page has answered; quitting ends it once
}

void MainWindow::ask_page_to_close() {
    if (closing_) return;  // a second click while the page is still answering the first
    closing_ = g_cancellable_new();
    close_timer_ = g_timeout_add_seconds(
        kPrepareSeconds,
        +[](gpointer self) {
            static_cast<MainWindow*>(self)->close_timer_ = 0;
            std::cerr << "velmora: the page did not answer the close within " << kPrepareSeconds << " s\n";
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        this);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "keys", "u", keys_->count());
    // A count: the page's arguments take numbers and text.
    g_variant_dict_insert(&arguments, "rendering", "u",
                          static_cast<guint32>(edit::RenderRegistry::shared().running().size()));
    webkit_web_view_call_async_javascript_function(
        view_, kPrepareClose, -1, g_variant_dict_end(&arguments), nullptr, nullptr, closing_,
        +[](GObject* view, GAsyncResult* result, gpointer self) {
            const std::optional<bool> must_ask = page_answer(view, result, false);
            if (must_ask) static_cast<MainWindow*>(self)->page_prepared(*must_ask);
        },
        this);
}

void MainWindow::page_prepared(bool must_ask) {
    if (close_timer_) g_source_remove(close_timer_);
    close_timer_ = 0;
    OJson renders = OJson::array();
    for (const auto& render : edit::RenderRegistry::shared().running()) renders.push_back(render.to_json());
    if (!must_ask && renders.empty()) {
        gtk_main_quit();
        return;
    }
    // The director takes the time the question needs: no time limit here.
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "renders", "s", renders.dump().c_str());
    webkit_web_view_call_async_javascript_function(
        view_, kConfirmClose, -1, g_variant_dict_end(&arguments), nullptr, nullptr, closing_,
        +[](GObject* view, GAsyncResult* result, gpointer self) {
            const std::optional<bool> leave = page_answer(view, result, true);
            if (!leave) return;
            auto* window = static_cast<MainWindow*>(self);
            if (*leave) gtk_main_quit();
            else window->end_close_question();  // the director stays: a later close asks again
        },
        this);
}

void MainWindow::end_close_question() {
    if (close_timer_) g_source_remove(close_timer_);
    close_timer_ = 0;
    if (!closing_) return;
    g_cancellable_cancel(closing_);
    g_object_unref(closing_);
    closing_ = nullptr;
}

void MainWindow::show() {
    gtk_window_maximize(window_);
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    std::string start = kDevelopment ? origins_.back() : std::string(app_context::kOrigin);
    start.push_back('/');
    webkit_web_view_load_uri(view_, start.c_str());
}

gboolean MainWindow::remember_press(GtkWidget*, GdkEventButton* e, gpointer self) {
    if (e->type == GDK_BUTTON_PRESS)
        static_cast<MainWindow*>(self)->last_press_ = {e->button, e->x_root, e->y_root, e->time};
    return FALSE;
}

bool MainWindow::shows_application(WebKitWebView* view) const {
    if (view != view_) return false;
    const char* uri = webkit_web_view_get_uri(view);
    const std::string origin = navigation::origin_of(uri ? uri : "");
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

void MainWindow::start_drag() {
    ui_thread::post([this] {
        if (last_press_.button == 0) return;
        gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_.button),
                                   static_cast<gint>(last_press_.x_root), static_cast<gint>(last_press_.y_root),
                                   last_press_.time);
    });
}

void MainWindow::toggle_maximize() {
    ui_thread::post([this] { window_chrome::toggle_maximized(window_); });
}

void MainWindow::restart() {
    ui_thread::post([this] {
        restart_requested_ = true;
        gtk_main_quit();
    });
}

}  // namespace velmora
