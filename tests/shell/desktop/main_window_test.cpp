// The window built by the product's own code, on the embedded interface: commands, facilities,
// dialogs, events and media through its schemes, observed from inside the page.
#include "shell/desktop/main_window.h"

#include "command_table.h"
#include "page.h"
#include "shell/facilities/app_context.h"
#include "startup.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// A started application with its window showing the embedded interface.
class OpenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(
            dir / "webview", [&]() -> const Dispatcher& { return dispatcher; },
            app_context::updater_config(dir.path()));
        view = window->web_view();
        g_signal_connect(
            view, "resource-load-started",
            G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer loads) {
                static_cast<std::vector<std::string>*>(loads)->emplace_back(webkit_web_resource_get_uri(resource));
            }),
            &loads);
        window->show();
        ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view); }, 60));
        ASSERT_EQ(std::string(webkit_web_view_get_uri(view)), "velmora://localhost/");
        ASSERT_TRUE(spin_until(
            [&] { return in_page(view, "return document.getElementById('root')?.childElementCount ?? 0;") > 0; }, 60))
            << "the interface did not render";
        // The page's effects run after its first render: the page answers a close only from then
        // on, and an answer a test put in place before would be replaced by the page's own.
        ASSERT_TRUE(
            spin_until([&] { return in_page(view, "return window.__VELMORA_CLOSE__ !== undefined;") == true; }, 60))
            << "the page did not start answering a close";
    }

    // Posts to the channel from the page without waiting; reply() waits for the answer's text.
    void post_from_page(const std::string& path, const Json& args) {
        in_page(view,
                "window.__reply = undefined;"
                "fetch('ipc://localhost/" +
                    path + "', { method: 'POST', body: " + Json(args.dump()).dump() +
                    " })"
                    "  .then((r) => r.text()).then((t) => { window.__reply = t; });"
                    "return null;");
    }
    std::string reply() {
        Json text;
        EXPECT_TRUE(
            spin_until([&] { return (text = in_page(view, "return window.__reply ?? null;")).is_string(); }, 30));
        return text.is_string() ? text.get<std::string>() : "";
    }

    TempDir dir;
    States states = startup::setup(dir.path());
    Dispatcher dispatcher{states, all_commands()};
    std::unique_ptr<MainWindow> window;
    WebKitWebView* view = nullptr;
    std::vector<std::string> loads;  // every resource the page fetched, in order
};
TEST_F(OpenWindow, AnswersCommandsAndFacilitiesInTheChannelForms) {
    EXPECT_EQ(in_page(view, "return location.protocol;"), "velmora:");
    const Json replies = in_page(view, R"js(
        const call = async (path, args) => {
          const r = await fetch('ipc://localhost/' + path, { method: 'POST', body: JSON.stringify(args) });
          return [r.status, r.headers.get('content-type'), await r.text()];
        };
        return [await call('storage_root', {}), await call('__shell/app_version', {}), await call('no_such', {}),
                await call('__shell/open_url', { url: 'javascript:星澜' })];)js");
    const std::string json = "application/json; charset=utf-8", text = "text/plain; charset=utf-8";
    EXPECT_EQ(replies[0], Json::array({200, json, Json(states.app->media_store->root().string()).dump()}));
    EXPECT_EQ(replies[1], Json::array({200, json, "\"1.0.5\""}));
    EXPECT_EQ(replies[2], Json::array({400, text, "Command no_such not found"}));
    EXPECT_EQ(replies[3], Json::array({400, text,
                                       "not allowed to open javascript:星澜: only mailto, tel, http and https "
                                       "URLs open outside the application"}));
    // The content security policy holds: the page cannot evaluate text as code.
    EXPECT_EQ(in_page(view, "try { eval('1'); return 'evaluated'; } catch (e) { return 'refused'; }"), "refused");
}

// The first screen's files reach the page once each: a route chunk the page asked for ahead of
// time is taken from what arrived, not fetched again when the route renders.
TEST_F(OpenWindow, FetchesEachFileOfTheFirstScreenOnce) {
    std::map<std::string, int> fetched;
    for (const auto& uri : loads) ++fetched[uri];
    EXPECT_TRUE(std::any_of(fetched.begin(), fetched.end(), [](const auto& entry) {
        return entry.first.find("/assets/login-") != std::string::npos;
    })) << Json(loads).dump();
    for (const auto& [name, times] : fetched) EXPECT_EQ(times, 1) << name;
}

TEST_F(OpenWindow, LoadsStoredMediaOnlyFromTheMediaDirectory) {
    const fs::path image = states.app->media_store->root() / "p1" / "assets" / "a1" / "gen" / "参考 1.png";
    fs::create_directories(image.parent_path());
    GdkPixbuf* swatch = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 48);
    gdk_pixbuf_fill(swatch, 0xd04030ff);
    ASSERT_TRUE(gdk_pixbuf_save(swatch, image.c_str(), "png", nullptr, nullptr));
    g_object_unref(swatch);
    // The protocol's two URL forms: asset://localhost/ and http://asset.localhost/, each followed
    // by the percent-encoded absolute path.
    const auto url = [](const char* form, const fs::path& p) {
        return std::string("'") + form + "' + encodeURIComponent(" + Json(p.string()).dump() + ")";
    };
    const auto asset = [&](const fs::path& p) { return url("asset://localhost/", p); };
    const auto http = [&](const fs::path& p) { return url("http://asset.localhost/", p); };

    const Json images = in_page(view,
                                "const load = (src) => new Promise((done) => {"
                                "  const img = new Image();"
                                "  img.onload = () => done([img.naturalWidth, img.naturalHeight]);"
                                "  img.onerror = () => done('refused');"
                                "  img.src = src;"
                                "});"
                                "return [await load(" +
                                    asset(image) + "), await load(" + asset(dir / "velmora.db") + "), await load(" +
                                    http(image) + "), await load(" + http(dir / "velmora.db") + ")];");
    EXPECT_EQ(images, Json::parse(R"([[64,48],"refused",[64,48],"refused"])"));

    // The policy's connect-src has no asset: source, so the page cannot fetch stored files itself.
    EXPECT_EQ(
        in_page(view, "try { await fetch(" + asset(image) + "); return 'fetched'; } catch (e) { return 'refused'; }"),
        "refused");

    // Media elements of WebKitGTK load only over http(s), so a stored video plays through the
    // protocol's other form, http://asset.localhost/<percent-encoded absolute path>.
    const fs::path video =
        states.app->media_store->root() / "p1" / "episodes" / "e1" / "shots" / "s1" / "takes" / "take.mp4";
    fs::create_directories(video.parent_path());
    gchar* ffmpeg_error = nullptr;
    gint ffmpeg_status = 0;
    const char* ffmpeg[] = {
        "ffmpeg", "-loglevel", "error",    "-f",      "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3",
        "-c:v",   "libx264",   "-pix_fmt", "yuv420p", "-g",    "10", video.c_str(),
        nullptr};
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(ffmpeg), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             nullptr, &ffmpeg_error, &ffmpeg_status, nullptr) &&
                g_spawn_check_wait_status(ffmpeg_status, nullptr))
        << (ffmpeg_error ? ffmpeg_error : "");
    g_free(ffmpeg_error);
    const Json played =
        in_page(view,
                "const v = document.createElement('video');"
                "v.muted = true; v.preload = 'auto';"
                "const on = (event) => new Promise((done, fail) => {"
                "  v.addEventListener(event, () => done(), { once: true });"
                "  v.addEventListener('error', () => fail(new Error('media error ' + v.error?.code)), { once: true });"
                "});"
                "const loaded = on('loadedmetadata'); v.src = " +
                    http(video) +
                    "; await loaded;"
                    "const seeked = on('seeked'); v.currentTime = 2.2; await seeked;"
                    "return [v.videoWidth, v.videoHeight, Math.round(v.duration), Math.round(v.currentTime * 10)];");
    EXPECT_EQ(played, Json::parse("[320,240,3,22]"));
}

TEST_F(OpenWindow, DeliversEventsFromAnyThreadInOrder) {
    in_page(view,
            "window.__seen = []; const deliver = window.__VELMORA_EVENT__;"
            "window.__VELMORA_EVENT__ = (n, p) => { window.__seen.push([n, p]); deliver && deliver(n, p); };"
            "return null;");
    std::thread([&] {
        for (int i = 0; i < 50; ++i) states.handle->emit("export_progress", i);
        states.handle->emit("file_drop", Json{{"paths", {"/tmp/星 1.png"}}});
    }).join();
    ASSERT_TRUE(spin_until([&] { return in_page(view, "return window.__seen.length;") == 51; }, 30));
    const Json seen = in_page(view, "return window.__seen;");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], Json::array({"export_progress", i}));
    EXPECT_EQ(seen[50], Json::parse(R"(["file_drop",{"paths":["/tmp/星 1.png"]}])"));

    save_snapshot(view, artifacts_dir() / "desktop_smoke_page.png");
    EXPECT_GT(fs::file_size(artifacts_dir() / "desktop_smoke_page.png"), 0u);
}

// A key press as the display delivers it to the window, `time` apart from every other.
void press_key(GtkWidget* view, guint keyval, guint32 time) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
    event->key.time = time;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint found = 0;
    GdkDisplay* display = gtk_widget_get_display(view);
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &found))
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The close tells the page how many keys it was handed, each once: keys the page leaves
// unhandled come back through GTK after later ones, and counting them again would hold every
// later close.
TEST_F(OpenWindow, TellsTheCloseHowManyKeysThePageWasHanded) {
    in_page(view,
            "window.__keydowns = 0;"
            "addEventListener('keydown', (e) => { if (e.isTrusted) window.__keydowns += 1; }, true);"
            "document.activeElement?.blur();"
            "window.__VELMORA_CLOSE__ = window.__testClose = {"
            "  prepare: async (keys) => { window.__told = keys; return true; }, confirm: async () => false };"
            "return null;");
    gtk_widget_grab_focus(GTK_WIDGET(view));
    for (guint32 i = 0; i < 4; ++i) press_key(GTK_WIDGET(view), i % 2 ? GDK_KEY_F8 : GDK_KEY_Control_L, 1000 + i);
    ASSERT_TRUE(spin_until([&] { return in_page(view, "return window.__keydowns;") == 4; }, 30));
    // Else the page's own answer would take the close, and quit a main loop this test does not run.
    ASSERT_EQ(in_page(view, "return window.__VELMORA_CLOSE__ === window.__testClose;"), true)
        << "the page's own close answer replaced the test's";
    gtk_window_close(window->window());
    ASSERT_TRUE(spin_until([&] { return !in_page(view, "return window.__told ?? null;").is_null(); }, 30));
    EXPECT_EQ(in_page(view, "return window.__told;"), 4);
}

TEST_F(OpenWindow, AsksWithNativeDialogsModalToTheWindow) {
    const Json question = {{"title", "星澜影坊 · 更新"},
                           {"message", "发现新版本 v1.0.6，现在下载并更新？"},
                           {"okLabel", "立即更新"},
                           {"cancelLabel", "稍后"}};
    for (const auto& [response, expected] :
         {std::pair{GTK_RESPONSE_OK, "true"}, std::pair{GTK_RESPONSE_CANCEL, "false"}}) {
        post_from_page("__shell/dialog_ask", question);
        GtkWindow* dialog = nullptr;
        ASSERT_TRUE(spin_until([&] { return (dialog = toplevel_titled("星澜影坊 · 更新")) != nullptr; }, 30));
        ASSERT_TRUE(GTK_IS_MESSAGE_DIALOG(dialog));
        EXPECT_EQ(gtk_window_get_transient_for(dialog), window->window());
        EXPECT_TRUE(gtk_window_get_modal(dialog));
        EXPECT_EQ(button_labels(GTK_DIALOG(dialog)), (std::vector<std::string>{"稍后", "立即更新"}));
        gtk_dialog_response(GTK_DIALOG(dialog), response);
        EXPECT_EQ(reply(), expected);
    }

    const fs::path chosen = dir / "镜头 01.PNG";
    { std::ofstream(chosen) << "png"; }
    post_from_page("__shell/dialog_open",
                   {{"title", "选择参考图"}, {"filters", {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}}}});
    GtkWindow* chooser = nullptr;
    ASSERT_TRUE(spin_until([&] { return (chooser = toplevel_titled("选择参考图")) != nullptr; }, 30));
    ASSERT_TRUE(GTK_IS_FILE_CHOOSER(chooser));
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Images");
    g_slist_free(filters);
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), chosen.c_str());
    ASSERT_TRUE(spin_until(
        [&] {
            gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            const bool selected = f && chosen == f;
            g_free(f);
            return selected;
        },
        30));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(reply(), Json(chosen.string()).dump());

    post_from_page("__shell/dialog_save", {{"title", "导出工程"}, {"defaultPath", "工程.vmpkg"}});
    ASSERT_TRUE(spin_until([&] { return (chooser = toplevel_titled("导出工程")) != nullptr; }, 30));
    EXPECT_STREQ(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser)), "工程.vmpkg");
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    EXPECT_EQ(reply(), "null");
}

}  // namespace

}  // namespace velmora
