#include "shell/serve_server.h"

#include "core/field_limits.h"
#include "services/settings.h"
#include "shell/facilities/app_context.h"
#include "shell/session_ended_page.h"
#include "startup.h"
#include "support/oversized_request.h"
#include "support/raw_connection.h"
#include "support/serve_sign_in.h"
#include "support/temp_dir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {
std::string encode_path(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') out.push_back(static_cast<char>(c));
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

OJson echo(const Call& c) { return c.arg<std::string>("text"); }
OJson no_arguments(const Call&) { return "ran"; }
OJson announce(const Call& c) {
    c.handle().emit("task_updated", Json{{"id", c.arg<std::string>("id")}});
    return nullptr;
}

class Serve : public ::testing::Test {
protected:
    Serve()
        : states(startup::setup(dir.path())),
          dispatcher(states, {{"shot_list", echo}, {"task_list", announce}, {"auth_logout", no_arguments}}),
          server(dispatcher, "secret-token") {
        port = server.bind(0);
        thread = std::thread([this] { server.listen(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        signed_in = serve_sign_in(*client, "/?token=secret-token");
        cookie = signed_in.cookie;
    }
    ~Serve() override {
        server.stop();
        thread.join();
    }
    httplib::Headers session(bool ipc = true) const {
        return ipc ? signed_in.command_headers() : httplib::Headers{{"Cookie", cookie}};
    }
    std::string events_path() const { return "/events?key=" + signed_in.page_key; }
    // The session cookie of the program on `on_port` holding `value`.
    static std::string cookie_of(int on_port, const std::string& value) {
        return "velmora_session_" + std::to_string(on_port) + "=" + value;
    }

    TempDir dir;
    States states;
    Dispatcher dispatcher;
    ServeServer server;
    int port = 0;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
    ServeSignIn signed_in;
    std::string cookie;
};

TEST_F(Serve, TokenTradesForAStrictHttpOnlyCookie) {
    auto raw = client->Get("/?token=secret-token");
    EXPECT_EQ(raw->status, 302);
    const auto set = raw->get_header_value("Set-Cookie");
    // Cookies ignore the port: the name keeps this program's session beside another port's.
    EXPECT_TRUE(set.starts_with("velmora_session_" + std::to_string(port) + "=")) << set;
    EXPECT_NE(set.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
    // The answer carries the cookie and the page's key: a browser's cache must not keep it.
    EXPECT_EQ(raw->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(client->Get("/?token=wrong")->status, 403);
}

TEST_F(Serve, CommandChannelAnswerForms) {
    struct Case {
        const char* path;
        const char* body;
        int status;
        const char* answer;
    } cases[] = {
        {"/ipc/shot_list", R"({"text":"星澜"})", 200, "\"星澜\""},
        {"/ipc/nope", "{}", 400, "Command nope not found"},
        {"/ipc/shot_list", "{}", 400,
         "invalid args `text` for command `shot_list`: command shot_list missing required key text"},
        {"/ipc/shot_list", "{not json", 400, "invalid JSON arguments"},
        {"/ipc/auth_logout", "", 200, "\"ran\""},
        {"/ipc/auth_logout", "{}", 200, "\"ran\""},
    };
    for (const auto& c : cases) {
        auto res = client->Post(c.path, session(), c.body, "application/json");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.body;
        EXPECT_EQ(res->body, c.answer) << c.body;
    }
}

// Arguments nested without end would overflow the stack wherever the value is copied or
// printed; a body that is no object would still run the commands that read no key.
TEST_F(Serve, RefusesArgumentsTooDeepOrNotAnObject) {
    const auto nested = [](int levels) {
        return R"({"text":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    const std::string too_deep = "invalid JSON arguments: nested deeper than 128 levels";
    const std::string no_object = "invalid JSON arguments: expected an object";
    struct Case {
        const char* name;
        std::string path, body;
        int status;
        std::string answer;
    } cases[] = {
        {"at the limit", "/ipc/shot_list", nested(128), 400,
         "invalid args `text` for command `shot_list`: invalid type: sequence, expected a string"},
        {"one past the limit", "/ipc/shot_list", nested(129), 400, too_deep},
        {"far past the limit", "/ipc/shot_list", nested(100000), 400, too_deep},
        {"brackets inside a string", "/ipc/shot_list", R"({"text":")" + std::string(300, '[') + R"("})", 200,
         "\"" + std::string(300, '[') + "\""},
        {"an array", "/ipc/auth_logout", "[]", 400, no_object},
        {"a string", "/ipc/auth_logout", R"("x")", 400, no_object},
        {"a number", "/ipc/auth_logout", "1", 400, no_object},
        {"null", "/ipc/auth_logout", "null", 400, no_object},
        {"a shell facility", "/ipc/__shell/app_version", "[]", 400, no_object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client->Post(c.path, session(), c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.answer);
    }
}

// One connection carries as many commands as the client sends, one after the other.
TEST_F(Serve, KeepsTheConnectionForEveryRequestOfTheClient) {
    RawConnection connection(port);
    const std::string body = R"({"text":"k"})";
    const std::string request = "POST /ipc/shot_list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nCookie: " + cookie + "\r\nX-Velmora-Ipc: " + signed_in.page_key +
                                "\r\nContent-Type: application/json\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        connection.send(request);
        const std::string answer = connection.answer(3);
        ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_TRUE(answer.ends_with("\"k\"")) << answer;
    }
}

// Open event streams and connections that never finish their headers hold no worker a
// command needs: a fresh command is still answered.
TEST_F(Serve, CommandsAnswerWhileManyConnectionsStayOpen) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::vector<RawConnection> held;
    for (int i = 0; i < 200; ++i) held.emplace_back(port).send("POST /ipc/shot_list HTTP/1.1\r\n" + host);
    for (int i = 0; i < 100; ++i)
        held.emplace_back(port).send("GET " + events_path() + " HTTP/1.1\r\n" + host + "Cookie: " + cookie +
                                     "\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    httplib::Client fresh("127.0.0.1", port);
    fresh.set_read_timeout(std::chrono::seconds(2));
    auto res = fresh.Post("/ipc/shot_list", session(), R"({"text":"busy"})", "application/json");
    ASSERT_TRUE(res) << "no answer while the other connections stay open";
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "\"busy\"");
}

// Sockets that never show the session, however many, cannot lock the page out: its commands
// still answer on fresh connections while they are held.
TEST_F(Serve, PageStaysUsableWhileManySlowConnectionsAreHeld) {
    const SlowClients slow(port, 600, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        httplib::Client page("127.0.0.1", port);
        auto res = page.Post("/ipc/shot_list", session(), R"({"text":"still here"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "\"still here\"");
    }
}

// A program holding only the cookie (any local server the browser visits gets it) takes none of
// the page's places: its connections, each answered once and then trickling its next request,
// give way, and the page's commands still answer.
TEST_F(Serve, ACookieAloneTakesNoPlaceOfThePage) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const SlowClients cookie_only(port, 600,
                                  "POST /ipc/shot_list HTTP/1.1\r\n" + host + "Cookie: " + cookie +
                                      "\r\nContent-Length: 0\r\n\r\nGET / HTTP/1.1\r\n" + host);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        httplib::Client page("127.0.0.1", port);
        auto res = page.Post("/ipc/shot_list", session(), R"({"text":"mine"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(res->body, "\"mine\"");
    }
}

// Every port of 127.0.0.1 is one site to a browser, which sends the strict cookie along with
// the requests of a page on another port: media and commands answer this server's page only.
TEST_F(Serve, MediaAndCommandsAnswerOnlyTheOwnOrigin) {
    const auto media = states.app->media_store->root();
    std::filesystem::create_directories(media / "p");
    { std::ofstream(media / "p" / "still.png", std::ios::binary) << "\x89PNG\r\n\x1a\n"; }
    const std::string picture = "/asset" + encode_path((media / "p" / "still.png").string());
    const std::string own = "http://127.0.0.1:" + std::to_string(port);
    const std::string other = "http://127.0.0.1:" + std::to_string(port == 65535 ? 1 : port + 1);
    const struct {
        const char* name;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no origin named", {}, 200},
        {"a same-origin fetch", {{"Sec-Fetch-Site", "same-origin"}}, 200},
        {"the own page as referrer", {{"Referer", own + "/#/projects"}, {"Sec-Fetch-Site", "same-origin"}}, 200},
        {"the own origin under its other name", {{"Origin", "http://localhost:" + std::to_string(port)}}, 200},
        {"a page on another port", {{"Sec-Fetch-Site", "same-site"}}, 403},
        {"a page of another site", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"an address typed by the user", {{"Sec-Fetch-Site", "none"}}, 403},
        {"another port as origin", {{"Origin", other}}, 403},
        {"another port as referrer", {{"Referer", other + "/embed.html"}}, 403},
        {"a port that starts like this one", {{"Referer", own + "0/"}}, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto headers = session();
        headers.insert(c.headers.begin(), c.headers.end());
        auto image = client->Get(picture.c_str(), headers);
        auto command = client->Post("/ipc/shot_list", headers, R"({"text":"o"})", "application/json");
        ASSERT_TRUE(image && command);
        EXPECT_EQ(image->status, c.status);
        EXPECT_EQ(command->status, c.status);
        EXPECT_EQ(image->body == "\x89PNG\r\n\x1a\n", c.status == 200);
    }
}

// A page of another origin cannot post commands, even with the session cookie.
TEST_F(Serve, RefusesCommandPostsFromAnotherOrigin) {
    const std::string own = "http://127.0.0.1:" + std::to_string(port);
    const struct {
        const char* origin;
        int status;
    } cases[] = {
        {nullptr, 200}, {"null", 403}, {"http://evil.example", 403}, {"http://127.0.0.1:1", 403}, {"own", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin ? c.origin : "(none)");
        auto headers = session();
        if (c.origin) headers.emplace("Origin", std::string(c.origin) == "own" ? own : c.origin);
        auto res = client->Post("/ipc/shot_list", headers, R"({"text":"o"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
}

// Every file of the page runs under the window's policy, isolated from other origins, and no other site may frame it;
// media, command and refusal answers keep their own types, and no answer may be sniffed.
TEST_F(Serve, PageCarriesTheWindowsPolicyAndNothingIsSniffed) {
    const auto hosts = app_context::hosts_for_service(settings::builtin_server_base_url());
    const std::string policy = app_context::served_content_security_policy(hosts);
    EXPECT_EQ(policy.rfind(app_context::content_security_policy(hosts), 0), 0u) << policy;
    EXPECT_EQ(policy.substr(policy.rfind("; ")), "; frame-ancestors 'none'");

    auto index = client->Get("/", session(false));
    ASSERT_EQ(index->status, 200);
    const auto script_at = index->body.find("src=\"/assets/") + 5;
    const std::string script = index->body.substr(script_at, index->body.find('"', script_at) - script_at);
    const auto media = states.app->media_store->root();
    std::filesystem::create_directories(media / "p");
    { std::ofstream(media / "p" / "shot.png", std::ios::binary) << "\x89PNG\r\n\x1a\n"; }
    const std::string picture = "/asset" + encode_path((media / "p" / "shot.png").string());

    const struct {
        std::string path;
        bool post;
        bool session;
        int status;
        const char* type;  // how the answer's content type begins
        bool page;         // a file of the page, under its policy
    } cases[] = {
        {"/", false, true, 200, "text/html", true},
        {"/index.html", false, true, 200, "text/html", true},
        {script, false, true, 200, "text/javascript", true},
        {"/favicon.png", false, true, 200, "image/png", true},
        {"/no-such-page.html", false, true, 404, "text/plain", true},
        {picture, false, true, 200, "image/png", false},
        {"/ipc/shot_list", true, true, 200, "application/json", false},
        {"/ipc/no_such_command", true, true, 400, "text/plain", false},
        {"/", false, false, 401, "text/plain", false},
        // A built file holds no user data: a page left open across a restart still loads its screens.
        {script, false, false, 200, "text/javascript", true},
        {picture, false, false, 401, "text/plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = c.post ? client->Post(c.path.c_str(), session(), R"({"text":"t"})", "application/json")
                          : client->Get(c.path.c_str(), c.session ? session(false) : httplib::Headers{});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u) << res->get_header_value("Content-Type");
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), c.page ? policy : "");
        // Isolated, so the cutout runtime may run threads.
        EXPECT_EQ(res->get_header_value("Cross-Origin-Opener-Policy"), c.page ? "same-origin" : "");
        EXPECT_EQ(res->get_header_value("Cross-Origin-Embedder-Policy"), c.page ? "credentialless" : "");
    }

    // Pointed at another service, the page may show that service's media.
    settings::set(*states.app->pool, "server_base_url", "http://127.0.0.1:40000/api");
    const auto moved = client->Get("/", session(false))->get_header_value("Content-Security-Policy");
    EXPECT_EQ(moved, app_context::served_content_security_policy(
                         app_context::hosts_for_service("http://127.0.0.1:40000/api")));
    EXPECT_NE(moved.find("img-src 'self' asset: http://asset.localhost data: blob: " + hosts.media +
                         " http://127.0.0.1:40000;"),
              std::string::npos)
        << moved;
}

// The cookie reaches every server on 127.0.0.1, so another local program may replay it: without
// the key that only the page got at the trade, it opens no command and no event stream, and it
// cannot be traded for the key either.
TEST_F(Serve, ACookieAloneOpensNoCommand) {
    const std::string key = signed_in.page_key;
    std::string other_key = key;
    other_key.back() = other_key.back() == '0' ? '1' : '0';
    const std::string value = cookie.substr(cookie.find('=') + 1);
    EXPECT_NE(value, "secret-token");
    EXPECT_NE(value, key);
    const struct {
        const char* name;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"cookie and key", session(), 200},
        {"the cookie alone", {{"Cookie", cookie}}, 401},
        {"the cookie with the old fixed header", {{"Cookie", cookie}, {"X-Velmora-Ipc", "1"}}, 401},
        {"the cookie with a key one digit off", {{"Cookie", cookie}, {"X-Velmora-Ipc", other_key}}, 401},
        {"the cookie value as the key", {{"Cookie", cookie}, {"X-Velmora-Ipc", value}}, 401},
        {"the key without the cookie", {{"X-Velmora-Ipc", key}}, 401},
        {"the printed token as the cookie", {{"Cookie", cookie_of(port, "secret-token")}, {"X-Velmora-Ipc", key}}, 401},
        {"the cookie under another port's name", {{"Cookie", cookie_of(port + 1, value)}, {"X-Velmora-Ipc", key}}, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto command = client->Post("/ipc/shot_list", c.headers, R"({"text":"x"})", "application/json");
        auto facility = client->Post("/ipc/__shell/app_version", c.headers, "{}", "application/json");
        ASSERT_TRUE(command && facility);
        EXPECT_EQ(command->status, c.status);
        EXPECT_EQ(facility->status, c.status);
        EXPECT_EQ(command->body == "\"x\"", c.status == 200);
    }
    // The event stream takes the key as a parameter (a browser's event source sends no header).
    httplib::Client events("127.0.0.1", port);
    for (const std::string& path : {std::string("/events"), "/events?key=" + other_key})
        EXPECT_EQ(events.Get(path, session(false))->status, 401) << path;
    // Another trade needs the printed token, not the cookie's value.
    EXPECT_EQ(client->Get("/?token=" + value)->status, 403);
}

TEST_F(Serve, RefusesAForeignHost) {
    httplib::Client other("127.0.0.1", port);
    other.set_default_headers({{"Host", "evil.example"}});
    EXPECT_EQ(other.Post("/ipc/shot_list", session(), R"({"text":"x"})", "application/json")->status, 403);
}

// The browser's tab shows the logo: the page names its icon, and the icon is served.
TEST_F(Serve, PageNamesTheLogoAsItsIcon) {
    auto page = client->Get("/", session(false));
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(R"(rel="icon" type="image/png" href="/favicon.png")"), std::string::npos) << page->body;
    auto icon = client->Get("/favicon.png", session(false));
    ASSERT_EQ(icon->status, 200);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(icon->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(Serve, EventsStreamInOrder) {
    std::string received;
    httplib::Client listener("127.0.0.1", port);
    std::thread reader([&] {
        listener.Get(events_path(), session(false), [&](const char* data, size_t len) {
            received.append(data, len);
            return received.find("\"id\":\"b\"") == std::string::npos;
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client->Post("/ipc/task_list", session(), R"({"id":"a"})", "application/json");
    client->Post("/ipc/task_list", session(), R"({"id":"b"})", "application/json");
    reader.join();
    const auto a = received.find("event: task_updated\ndata: {\"id\":\"a\"}\n\n");
    const auto b = received.find("event: task_updated\ndata: {\"id\":\"b\"}\n\n");
    EXPECT_NE(a, std::string::npos) << received;
    EXPECT_LT(a, b);
}

TEST_F(Serve, MediaFilesOnlyFromTheMediaDirectoryWithRanges) {
    const auto media = states.app->media_store->root();
    std::filesystem::create_directories(media / "p");
    { std::ofstream(media / "p" / "clip one.mp4", std::ios::binary) << "0123456789"; }
    { std::ofstream(dir / "velmora-secret.txt") << "no"; }
    std::filesystem::create_directories(dir / "media2");
    { std::ofstream(dir / "media2" / "x.mp4") << "no"; }
    std::filesystem::create_symlink(dir / "velmora-secret.txt", media / "p" / "link.mp4");

    const std::string file = encode_path((media / "p" / "clip one.mp4").string());
    std::string slashes_encoded = file;
    for (size_t at; (at = slashes_encoded.find('/')) != std::string::npos;) slashes_encoded.replace(at, 1, "%2F");
    for (const auto& path : {"/asset" + file, "/asset/" + slashes_encoded}) {
        auto whole = client->Get(path.c_str(), session(false));
        EXPECT_EQ(whole->status, 200) << path;
        EXPECT_EQ(whole->body, "0123456789");
        EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    }

    const struct {
        const char* range;
        int status;
        const char* body;
        const char* content_range;
    } ranges[] = {
        {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=-100", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=-0", 416, "", "bytes */10"},
        {"bytes=10-", 416, "", "bytes */10"},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.range);
        auto headers = session(false);
        headers.emplace("Range", r.range);
        auto part = client->Get(("/asset" + file).c_str(), headers);
        ASSERT_TRUE(part);
        EXPECT_EQ(part->status, r.status);
        EXPECT_EQ(part->body, r.body);
        EXPECT_EQ(part->get_header_value("Content-Range"), r.content_range);
    }

    for (auto bad : {media.string() + "/../velmora.db", (dir / "media2" / "x.mp4").string(),
                     (media / "p" / "link.mp4").string(), (media / "p").string(), media.string() + "/p/nothing.mp4"}) {
        auto res = client->Get(("/asset/" + encode_path(bad)).c_str(), session(false));
        EXPECT_EQ(res->status, 404) << bad;
    }
}

// A clip's still is named by what it shows, so the page may keep it; any other media file is
// asked for again.
TEST_F(Serve, OnlyAClipsStillIsKeptByThePage) {
    const auto media = states.app->media_store->root();
    const std::string digest(64, 'a');
    const struct {
        std::filesystem::path file;
        bool kept;
    } cases[] = {
        {media / "stills" / (digest + ".jpg"), true},
        {media / "stills" / "cover.jpg", false},
        {media / "stills" / (digest + ".png"), false},
        {media / "p" / (digest + ".jpg"), false},
        {media / "p" / "clip.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::filesystem::create_directories(c.file.parent_path());
        { std::ofstream(c.file, std::ios::binary) << "bytes"; }
        auto res = client->Get(("/asset/" + encode_path(c.file.string())).c_str(), session(false));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Cache-Control").find("immutable") != std::string::npos, c.kept);
    }
}

// A body past what the largest command needs (one inline image and its arguments) is refused
// before any command reads it.
TEST_F(Serve, RefusesABodyPastTheLargestCommand) {
    const std::string body = R"({"text":")" + std::string(field_limits::kRequestBodyBytes, 'x') + R"("})";
    auto res = client->Post("/ipc/shot_list", session(), body, "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 413);
}

// A request that runs on without end is answered early, and the server stays small while the
// client keeps sending: a request line without a newline, one endless header line, and a body
// sent without a session (refused before a byte of it is read).
TEST_F(Serve, EndlessRequestsAreCutOffAndMemoryStaysBounded) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::string many_lines;
    for (int i = 0; i < 8; ++i) many_lines += "X-Many: " + std::string(6000, 'a') + "\r\n";
    expect_cut_off(
        port, getpid(),
        {
            {"a request line", "GET /", "HTTP/1.1 414 URI Too Long"},
            {"a header line", "GET / HTTP/1.1\r\n" + host + "X-Long: ", "HTTP/1.1 431 Request Header Fields Too Large"},
            {"header lines each within the size", "GET / HTTP/1.1\r\n" + host + many_lines,
             "HTTP/1.1 431 Request Header Fields Too Large"},
            {"a body without a session",
             "POST /ipc/shot_list HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(40 << 20) + "\r\n\r\n",
             "HTTP/1.1 401 Unauthorized"},
            {"a body past the limit",
             "POST /ipc/shot_list HTTP/1.1\r\n" + host + "Cookie: " + cookie +
                 "\r\nContent-Length: " + std::to_string(kFloodBytes) + "\r\n\r\n",
             "HTTP/1.1 413 Payload Too Large"},
            {"a chunk-size line of a session's command",
             "POST /ipc/shot_list HTTP/1.1\r\n" + host + "Cookie: " + cookie +
                 "\r\nX-Velmora-Ipc: " + signed_in.page_key + "\r\nTransfer-Encoding: chunked\r\n\r\n",
             "HTTP/1.1 400 Bad Request"},
        },
        [&] {
            auto still = client->Post("/ipc/shot_list", session(), R"({"text":"on"})", "application/json");
            ASSERT_TRUE(still);
            EXPECT_EQ(still->body, "\"on\"");
        });
}

// A command's body may come in chunks; framing that runs on or could be read two ways is
// refused with 400 before the command runs, and the connection ends.
TEST_F(Serve, ChunkedCommandBodiesAnswerOrAreRefused) {
    const struct {
        const char* name;
        std::string body;
        const char* status;
        const char* answer;
    } cases[] = {
        {"in pieces", "4\r\n{\"te\r\n9\r\nxt\":\"ch\"}\r\n0\r\n\r\n", "HTTP/1.1 200", "\"ch\""},
        {"with an extension", "e;piece=1\r\n{\"text\":\"ext\"}\r\n0\r\n\r\n", "HTTP/1.1 200", "\"ext\""},
        {"a size the library would read as another", "0xe\r\n{\"text\":\"hex\"}\r\n0\r\n\r\n", "HTTP/1.1 400", ""},
        {"a bare newline", "e\n{\"text\":\"bare\"}\r\n0\r\n\r\n", "HTTP/1.1 400", ""},
        {"a trailer field", "e\r\n{\"text\":\"tr\"}\r\n0\r\nX-After: 1\r\n\r\n", "HTTP/1.1 400", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(port);
        connection.send("POST /ipc/shot_list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nCookie: " + cookie + "\r\nX-Velmora-Ipc: " + signed_in.page_key +
                        "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + c.body);
        const std::string answer = connection.answer(std::strlen(c.answer));
        EXPECT_TRUE(answer.starts_with(c.status)) << answer;
        EXPECT_TRUE(answer.ends_with(c.answer)) << answer;
        char more;
        EXPECT_EQ(::recv(connection.fd, &more, 1, 0), 0) << "the connection goes on";
    }
}

// A page's fresh connection has a fair chance to send its request, however many connections
// arrive after it meanwhile: newcomers push out only those that had their chance.
TEST_F(Serve, NewcomersDoNotPushOutAFreshConnection) {
    RawConnection page(port);
    std::vector<RawConnection> flood;
    for (int i = 0; i < 200; ++i) flood.emplace_back(port).send("GET / HTTP/1.1\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string body = R"({"text":"mine"})";
    page.send("POST /ipc/shot_list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: " + cookie +
              "\r\nX-Velmora-Ipc: " + signed_in.page_key + "\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body);
    const std::string answer = page.answer(6);  // "mine", quoted
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_TRUE(answer.ends_with("\"mine\"")) << answer;
}

// A page load without a session is told why, as a page in the browser's language, with what to
// do: a tab left open across a restart (the cookie of the last start), a bookmark opened in a
// browser that never traded this start's token (no cookie, or one another program set), an
// address of an earlier start (a token this start did not print). The first two are the words
// of the front end's own tables.
TEST_F(Serve, APageWithoutASessionIsToldWhyAndWhatToDo) {
    const auto table_text = [](const char* file, const char* code) {
        std::ifstream in(std::filesystem::path(VELMORA_SOURCE_DIR) / "frontend/src/i18n" / file);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The text may stand on the line after its key, where it is too long for one.
        const size_t at = source.find(std::string(code) + ":");
        if (at == std::string::npos) return std::string();
        const size_t open = source.find('"', at) + 1;
        return source.substr(open, source.find('"', open) - open);
    };
    const struct {
        const char* what;
        const char* path;
        httplib::Headers headers;
        int status;
        std::string chinese, english;
    } notices[] = {
        {"a tab left open across a restart",
         "/",
         {{"Cookie", cookie_of(port, make_session_token())}},
         401,
         table_text("zh-CN.ts", "E_SESSION_ENDED"),
         table_text("en-US.ts", "E_SESSION_ENDED")},
        {"a browser signed in only to a program on another port",
         "/",
         {{"Cookie", cookie_of(port + 1, "of-the-other-program")}},
         401,
         table_text("zh-CN.ts", "E_NO_PAGE_KEY"),
         table_text("en-US.ts", "E_NO_PAGE_KEY")},
        {"a browser whose session cookie another program replaced, no restart",
         "/",
         {{"Cookie", cookie_of(port, "y")}},
         401,
         table_text("zh-CN.ts", "E_NO_PAGE_KEY"),
         table_text("en-US.ts", "E_NO_PAGE_KEY")},
        {"a bookmark in a browser without the session",
         "/",
         {},
         401,
         table_text("zh-CN.ts", "E_NO_PAGE_KEY"),
         table_text("en-US.ts", "E_NO_PAGE_KEY")},
        {"the address of an earlier start",
         "/?token=of-an-earlier-start",
         {},
         403,
         std::string(session_ended::kOldAddress.chinese),
         std::string(session_ended::kOldAddress.english)},
    };
    const struct {
        const char* accept_language;
        bool chinese, english;
    } languages[] = {
        {"zh-CN,zh;q=0.9,en;q=0.8", true, false},
        {"en-US,en;q=0.9,zh-CN;q=0.8", false, true},
        {"EN", false, true},
        {"fr-FR,de;q=0.5", true, true},
        {"", true, true},
    };
    for (const auto& notice : notices) {
        SCOPED_TRACE(notice.what);
        ASSERT_FALSE(notice.chinese.empty());
        ASSERT_FALSE(notice.english.empty());
        for (const auto& c : languages) {
            SCOPED_TRACE(c.accept_language);
            auto headers = notice.headers;
            headers.emplace("Accept", "text/html,*/*;q=0.8");
            if (*c.accept_language) headers.emplace("Accept-Language", c.accept_language);
            auto page = client->Get(notice.path, headers);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->status, notice.status);
            EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
            EXPECT_EQ(page->body.find(notice.chinese) != std::string::npos, c.chinese);
            EXPECT_EQ(page->body.find(notice.english) != std::string::npos, c.english);
            EXPECT_EQ(page->get_header_value("Set-Cookie"), "");
        }
    }
    auto call =
        client->Post("/ipc/shot_list", {{"Cookie", cookie_of(port, "from-the-last-run")}, {"X-Velmora-Ipc", "k"}},
                     R"({"text":"x"})", "application/json");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->status, 401);
    EXPECT_EQ(call->body, "unknown session");
    // A key of an earlier start with this start's cookie: the page is told apart from a restart.
    auto keyless = client->Post("/ipc/shot_list", {{"Cookie", cookie}, {"X-Velmora-Ipc", "of-an-earlier-start"}},
                                R"({"text":"x"})", "application/json");
    ASSERT_TRUE(keyless);
    EXPECT_EQ(keyless->status, 401);
    EXPECT_EQ(keyless->body, "missing page key");
}

}  // namespace

}  // namespace velmora
