/*
 * Runs a ServeServer on a loopback port over a temporary data directory and talks to it with an
 * HTTP client. The fixture trades the token for the session cookie once; the tests then send that
 * cookie, with or without the X-Velmora-Ipc header, to the command, event, page and media routes.
 * Two stub commands stand behind the dispatcher: one returns its text, the other emits an event,
 * so that a POST on one connection shows up in the stream read on another.
 */
#include "app/startup.h"
#include "shell/serve_server.h"
#include "support/temp_dir.h"
#include <httplib.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Percent-encodes each byte other than letters, digits and / - _ . so that a file path can stand
// in a URL with its slashes intact. A space (0x20) becomes %20: its high half 2 and low half 0
// pick the two hex digits.
std::string encode_path(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because isalnum and the index c >> 4 both need a value that
    // is not negative, which bytes of non-ASCII text could otherwise be.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') out.push_back(static_cast<char>(c));
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

OJson echo(const Call& c) { return c.arg<std::string>("text"); }
// Answers null, so the id can be seen only in the event stream.
OJson announce(const Call& c) {
    c.handle().emit("task_updated", Json{{"id", c.arg<std::string>("id")}});
    return nullptr;
}

class Serve : public ::testing::Test {
protected:
    Serve()
        : states(startup::setup(dir.path())),
          dispatcher(states, {{"shot_list", echo}, {"task_list", announce}}),
          server(dispatcher, "secret-token") {
        // Port 0 asks the system for a free port; binding before the thread starts makes the
        // number known when the client is built.
        port = server.bind(0);
        thread = std::thread([this] { server.listen(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        auto login = client->Get("/?token=secret-token");
        cookie = login->get_header_value("Set-Cookie");
        // Keeps only the name=value part, since the attributes after the first semicolon do not
        // belong in a request's Cookie header.
        cookie = cookie.substr(0, cookie.find(';'));
    }
    ~Serve() override {
        // stop comes first because join waits for listen to return; destroying a thread that is
        // still joinable would end the process.
        server.stop();
        thread.join();
    }
    // Commands need the extra header besides the cookie; the page, event and media requests pass
    // false to go without it.
    httplib::Headers session(bool ipc = true) const {
        httplib::Headers h{{"Cookie", cookie}};
        if (ipc) h.emplace("X-Velmora-Ipc", "1");
        return h;
    }

    // Members are built in this order: the states need the directory, the dispatcher the states
    // and the server the dispatcher. Reordering them would hand a constructor something not yet
    // built.
    TempDir dir;
    States states;
    Dispatcher dispatcher;
    ServeServer server;
    int port = 0;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
    std::string cookie;
};
}  // namespace

TEST_F(Serve, TokenTradesForAStrictHttpOnlyCookie) {
    auto raw = client->Get("/?token=secret-token");
    // The client does not follow redirects by default, so the 302 and its cookie can be seen here.
    EXPECT_EQ(raw->status, 302);
    const auto set = raw->get_header_value("Set-Cookie");
    EXPECT_NE(set.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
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
        {"/ipc/shot_list", "{}", 400, "invalid args `text` for command `shot_list`: command shot_list missing required key text"},
        {"/ipc/shot_list", "{not json", 400, "invalid JSON arguments"},
    };
    for (const auto& c : cases) {
        auto res = client->Post(c.path, session(), c.body, "application/json");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.body;
        EXPECT_EQ(res->body, c.answer) << c.body;
    }
}

TEST_F(Serve, RefusesRequestsWithoutSessionHostOrHeader) {
    EXPECT_EQ(client->Post("/ipc/shot_list", httplib::Headers{{"X-Velmora-Ipc", "1"}}, "{}", "application/json")->status, 403);
    EXPECT_EQ(client->Post("/ipc/shot_list", session(false), R"({"text":"x"})", "application/json")->status, 403);
    auto headers = session();
    headers.emplace("Host", "evil.example:" + std::to_string(port));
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
    // Written by the reader thread alone and read here only after join, so it needs no lock.
    std::string received;
    httplib::Client listener("127.0.0.1", port);
    std::thread reader([&] {
        listener.Get("/events", session(false), [&](const char* data, size_t len) {
            received.append(data, len);
            // Returning false ends a GET that would otherwise stay open, so the reader finishes
            // once the second event is in.
            return received.find("\"id\":\"b\"") == std::string::npos;
        });
    });
    // Gives the reader time to open the stream, as the test counts on both events being emitted
    // after that.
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
    // The link's name lies inside the media directory and its target outside; the 404 below shows
    // that the target counts.
    std::filesystem::create_symlink(dir / "velmora-secret.txt", media / "p" / "link.mp4");

    const std::string file = encode_path((media / "p" / "clip one.mp4").string());
    std::string slashes_encoded = file;
    // Replaces the first slash left on each pass; "%2F" contains none, so the loop ends.
    for (size_t at; (at = slashes_encoded.find('/')) != std::string::npos;) slashes_encoded.replace(at, 1, "%2F");
    // The plain form begins with its own slash and joins straight to /asset; the encoded form has
    // none left, so the route's slash is added.
    for (const auto& path : {"/asset" + file, "/asset/" + slashes_encoded}) {
        auto whole = client->Get(path.c_str(), session(false));
        EXPECT_EQ(whole->status, 200) << path;
        EXPECT_EQ(whole->body, "0123456789");
        EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    }

    auto headers = session(false);
    // Both ends of a byte range are included, so 2-5 is four bytes.
    headers.emplace("Range", "bytes=2-5");
    auto part = client->Get(("/asset" + file).c_str(), headers);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "2345");

    for (auto bad : {media.string() + "/../velmora.db", (dir / "media2" / "x.mp4").string(),
                     (media / "p" / "link.mp4").string(), (media / "p").string(), media.string() + "/p/nothing.mp4"}) {
        auto res = client->Get(("/asset/" + encode_path(bad)).c_str(), session(false));
        EXPECT_EQ(res->status, 404) << bad;
    }
}
