/*
 * Runs the shell's facilities in two ways: directly through a Shell that has no display or window,
 * and over HTTP through a ServeServer on a local port. The direct tests share a fixture that
 * builds fresh states in a temporary directory for each test, and they compare the outcome's kind
 * and its body. A resolved body is JSON text, a rejected one is the plain message.
 */
#include "shell/facilities/shell.h"

#include "shell/facilities/app_context.h"
#include "shell/serve_server.h"
#include "startup.h"
#include "support/serve_sign_in.h"
#include "support/temp_dir.h"

#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace velmora {

namespace {
// The endpoint is on the loopback interface, so a request to it would not leave this machine.
updater::Config no_updates() {
    updater::Config c;
    c.endpoint = "http://127.0.0.1:9/{{target}}/{{arch}}/{{current_version}}";
    c.current_version = "1.0.5";
    return c;
}

class Facilities : public ::testing::Test {
protected:
    Outcome run(const std::string& name, const Json& args = Json::object()) { return shell.run(name, args); }
    // Uses EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value. The
    // body is returned even when the kind is wrong, so the caller's comparison shows it too.
    std::string refusal(const std::string& name, const Json& args = Json::object()) {
        const Outcome o = run(name, args);
        EXPECT_EQ(o.kind, Outcome::Kind::Rejected) << name << " " << o.body;
        return o.body;
    }

    // The order of these members matters: states is built from the directory and shell from
    // states, and they are destroyed in reverse.
    TempDir dir;
    States states = startup::setup(dir.path());
    facilities::Shell shell{states, no_updates(), nullptr, nullptr};
};
TEST_F(Facilities, AnswersVersionAndDownloadsDirectory) {
    const Outcome version = run("app_version");
    EXPECT_EQ(version.kind, Outcome::Kind::Resolved);
    EXPECT_EQ(version.body, "\"1.0.5\"");

    // The XDG user directories name the Downloads directory; GLib reads them once per process.
    const std::string config = (dir / "config").string();
    std::filesystem::create_directories(config);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before GLib reads it.
    std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
    g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
    // Without the reload, a Downloads directory that GLib had read earlier in this process would
    // be reported. The variable set above stays set for later tests in the same process.
    g_reload_user_special_dirs_cache();
    const Outcome downloads = run("downloads_dir");
    EXPECT_EQ(downloads.kind, Outcome::Kind::Resolved);
    EXPECT_EQ(Json::parse(downloads.body), (std::filesystem::path(g_get_home_dir()) / "下载").string());
}

TEST_F(Facilities, RefusesWithPlainTexts) {
    EXPECT_EQ(refusal("format_disk"), "unknown shell facility `format_disk`");
    // A value of the wrong type and a missing key give different texts, so both are checked.
    EXPECT_EQ(refusal("open_url", {{"url", 5}}),
              "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(refusal("open_url"),
              "invalid args `url` for command `open_url`: command open_url missing required key url");
    EXPECT_EQ(
        refusal("open_url", {{"url", "file:///etc/passwd"}}),
        "not allowed to open file:///etc/passwd: only mailto, tel, http and https URLs open outside the application");
    EXPECT_EQ(refusal("reveal", {{"path", (dir / "missing.mp4").string()}}),
              "cannot reveal " + (dir / "missing.mp4").string() + ": no such file or folder");
    // The braces make an array holding one filter object, which has a name but no extensions. This
    // shell has no display either, so the text also shows that arguments are checked before the
    // display is.
    EXPECT_EQ(refusal("dialog_open", {{"filters", {{{"name", "Images"}}}}}),
              "invalid args `filters` for command `dialog_open`: missing field `extensions`");
    EXPECT_EQ(refusal("dialog_message", {{"message", "hi"}, {"kind", "shout"}}),
              "unknown message kind `shout`: expected info, warning or error");
    // No display behind this shell: dialogs and the window are not there.
    EXPECT_EQ(refusal("dialog_ask", {{"message", "继续？"}}),
              "dialogs need a display, and this Velmora runs without one");
    for (const char* window_only : {"window_drag", "window_toggle_maximize", "restart"})
        EXPECT_EQ(refusal(window_only), "only the desktop window can do this") << window_only;
}

// A build from source has no update key: its silent check at start finds no update instead
// of failing in the page's console.
TEST_F(Facilities, UpdateCheckWithoutAKeyFindsNone) {
    const Outcome check = run("update_check");
    // "null" is the JSON for no update, and the kind must be Resolved: a rejection would reach the
    // page as an error.
    EXPECT_EQ(check.kind, Outcome::Kind::Resolved) << check.body;
    EXPECT_EQ(check.body, "null");
}

// `velmora serve` answers the facilities on its own route, in the channel's reply forms.
TEST(ServeFacilities, AnswerOnTheShellRoute) {
    TempDir dir;
    // The empty braces register no commands, which the project_list check below counts on.
    Dispatcher dispatcher(startup::setup(dir.path()), {});
    ServeServer server(dispatcher, "token");
    // Port 0 lets the system choose a free port. Binding comes before the thread starts, so the
    // client knows the number.
    const int port = server.bind(0);
    std::thread thread([&] { server.listen(); });
    httplib::Client client("127.0.0.1", port);
    const ServeSignIn session = serve_sign_in(client, "/?token=token");
    const httplib::Headers ipc = session.command_headers();

    auto version = client.Post("/ipc/__shell/app_version", ipc, "{}", "application/json");
    EXPECT_EQ(version->status, 200);
    EXPECT_EQ(version->body, "\"1.0.5\"");
    // Over HTTP a refusal becomes status 400 with the message as plain text, where a resolved call
    // is 200 with JSON.
    auto refused = client.Post("/ipc/__shell/open_url", ipc, R"j({"url":"javascript:alert(1)"})j", "application/json");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_NE(refused->body.find("not allowed to open javascript:alert(1)"), std::string::npos);
    auto bad_json = client.Post("/ipc/__shell/app_version", ipc, "{", "application/json");
    EXPECT_EQ(bad_json->status, 400);
    // Sends the session's cookie without the other command headers: the cookie alone must not be
    // enough.
    auto no_header = client.Post("/ipc/__shell/app_version", {{"Cookie", session.cookie}}, "{}", "application/json");
    EXPECT_EQ(no_header->status, 401);
    // This answer comes from command dispatch, not from the shell, so the shell's route has not
    // taken over ordinary commands.
    auto commands_still = client.Post("/ipc/project_list", ipc, "{}", "application/json");
    EXPECT_EQ(commands_still->body, "Command project_list not found");

    // stop makes listen return, and only then can join finish. Leaving the test before the join
    // would destroy a running thread object, which ends the whole program.
    server.stop();
    thread.join();
}

}  // namespace

}  // namespace velmora
