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

}  // namespace

}  // namespace velmora
