// The real `velmora serve` and a cookie it never issued: any page on another port of 127.0.0.1
// can set one of the session's name (cookies ignore the port), and for a longer path the
// browser sends it before the session's own. Alone, it is refused, and a page of this start
// (its key) is told that its session was refused rather than that the program restarted.
#include "support/serve_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace velmora {

namespace {

TEST(ServePlantedCookie, NeverStandsInForTheSession) {
    TempDir data;
    const ServeProcess serve(data.path());
    const std::string session = serve.page.cookie;
    const std::string planted = "velmora_session_" + std::to_string(serve.port) + "=x";
    const struct {
        const char* what;
        httplib::Headers cookies;
        std::string key;
        int status;
        const char* refusal;
    } cases[] = {
        {"planted before the session", {{"Cookie", planted + "; " + session}}, serve.page.page_key, 200, ""},
        {"planted after the session", {{"Cookie", session + "; " + planted}}, serve.page.page_key, 200, ""},
        {"planted in a header line before the session's",
         {{"Cookie", planted}, {"Cookie", session}},
         serve.page.page_key,
         200,
         ""},
        {"planted alone, with this start's key", {{"Cookie", planted}}, serve.page.page_key, 401, "session refused"},
        {"planted alone, with another key", {{"Cookie", planted}}, "of-an-earlier-start", 401, "unknown session"},
    };
    httplib::Client client("127.0.0.1", serve.port);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers headers = c.cookies;
        headers.emplace("X-Velmora-Ipc", c.key);
        const auto res = client.Post("/ipc/project_list", headers, "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        if (c.status != 200) EXPECT_EQ(res->body, c.refusal);
    }
}

// Pages of other programs on 127.0.0.1 can give the browser as many cookies as it keeps for the
// host (about 180 of 4 KiB), all sent beside the session's on every request: the page, its
// commands and the printed address answer all the same. A Cookie line past what any browser
// sends is refused with what to do, as a page, or as text the page shows for a command.
TEST(ServePlantedCookie, ForeignCookiesOfAnyCountABrowserKeepsLeaveTheProgramAnswering) {
    TempDir data;
    const ServeProcess serve(data.path());
    const auto foreign = [](int count) {
        std::string cookies;
        for (int i = 0; i < count; ++i) cookies += "junk" + std::to_string(i) + "=" + std::string(4000, 'y') + "; ";
        return cookies;
    };
    httplib::Client client("127.0.0.1", serve.port);
    for (const int count : {3, 15, 50, 180}) {
        SCOPED_TRACE(std::to_string(count) + " foreign cookies");
        const std::string cookies = foreign(count) + serve.page.cookie;
        const auto page = client.Get("/", {{"Cookie", cookies}, {"Accept", "text/html"}});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        const auto command =
            client.Post("/ipc/project_list", {{"Cookie", cookies}, {"X-Velmora-Ipc", serve.page.page_key}}, "{}",
                        "application/json");
        ASSERT_TRUE(command);
        EXPECT_EQ(command->status, 200) << command->body;
        const auto printed = client.Get(serve.printed, {{"Cookie", foreign(count)}});
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->status, 302);
        EXPECT_NE(printed->get_header_value("Set-Cookie"), "");
    }

    const std::string past_any_browser = foreign(300) + serve.page.cookie;
    const auto page = client.Get("/", {{"Cookie", past_any_browser}, {"Accept", "text/html"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 431);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    for (const char* said : {"清除 127.0.0.1 的 Cookie", "Clear the cookies of 127.0.0.1"})
        EXPECT_NE(page->body.find(said), std::string::npos) << page->body;
    const auto command =
        client.Post("/ipc/project_list", {{"Cookie", past_any_browser}, {"X-Velmora-Ipc", serve.page.page_key}}, "{}",
                    "application/json");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->status, 431);
    EXPECT_EQ(command->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_NE(command->body.find("Clear the cookies of 127.0.0.1"), std::string::npos) << command->body;
}

}  // namespace

}  // namespace velmora
