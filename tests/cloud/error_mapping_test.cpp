#include "cloud/cloud_client.h"
#include "support/built_mcp.h"
#include "support/cloud_fixture.h"

#include <functional>

namespace velmora {

class ErrorMappingTest : public CloudFixture {};

// Refused requests as the service words them, through an anonymous and an authenticated command.
TEST_F(ErrorMappingTest, ErrorBodiesBecomeCodes) {
    struct Case {
        const char* name;
        Json rule;  // the injected answer (path and method added per command)
        const char* code;
        const char* detail;  // nullptr: the transport's own text
    };
    std::vector<Case> cases = {
        {"kept code with message, status ignored",
         {{"status", 500}, {"body", {{"code", "E_QUOTA"}, {"message", "m"}}}},
         "E_QUOTA",
         "m"},
        {"service-only code, no message",
         {{"status", 500}, {"body", {{"code", "E_AUTH_EXPIRED"}}}},
         "E_SERVER",
         "the service refused: E_AUTH_EXPIRED"},
        {"kept code, message null",
         {{"status", 404}, {"body", {{"code", "E_NOT_FOUND"}, {"message", nullptr}}}},
         "E_NOT_FOUND",
         "the service refused: E_NOT_FOUND"},
        {"no code, empty message", {{"status", 400}, {"body", {{"message", ""}}}}, "E_SERVER", ""},
        {"code compared case-sensitively",
         {{"status", 409}, {"body", {{"code", "e_conflict"}, {"message", "x"}}}},
         "E_SERVER",
         "x"},
        {"code and message of other types",
         {{"status", 402}, {"body", {{"code", 5}, {"message", 7}}}},
         "E_SERVER",
         "server error"},
        {"body not JSON", {{"status", 503}, {"raw", "Service Unavailable"}}, "E_SERVER", "server error"},
        {"body a JSON array",
         {{"status", 418}, {"raw", "[1,2]"}, {"content_type", "application/json"}},
         "E_SERVER",
         "server error"},
        {"connection dropped", {{"drop", true}}, "E_NETWORK", nullptr},
    };
    for (const char* kept :
         {"E_AUTH", "E_PARAM", "E_QUOTA", "E_CONFLICT", "E_NOT_FOUND", "E_RATE_LIMIT", "E_DEVICE_LIMIT",
          "E_CONTENT_BLOCKED", "E_INSUFFICIENT_CREDITS", "E_PROVIDER_UNCONFIGURED"})
        cases.push_back({kept, {{"status", 422}, {"body", {{"code", kept}, {"message", kept}}}}, kept, kept});

    struct Command {
        const char* name;
        Json args;
        const char* method;
        const char* path;
    };
    const Command commands[] = {
        {"auth_forgot", {{"email", "ann@example.com"}}, "POST", "/v1/auth/password/forgot"},
        {"orders_list", Json::object(), "GET", "/v1/orders"},
    };
    sign_up();
    for (const auto& c : cases) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(c.name) + " / " + command.name);
            Json rule = c.rule;
            rule["method"] = command.method;
            rule["path"] = command.path;
            inject(rule);
            const Json error = fails(command.name, command.args);
            EXPECT_EQ(error["code"], c.code);
            if (c.detail) EXPECT_EQ(error["detail"], c.detail);
            else EXPECT_FALSE(error["detail"].get<std::string>().empty());
        }
    }
    EXPECT_TRUE(stored_tokens().is_object()) << "no refusal above is a 401, so the pair stays";
}

TEST_F(ErrorMappingTest, RepliesThatAreNotJsonReadAsNull) {
    sign_up();
    const Json rules[] = {
        {{"method", "GET"}, {"path", "/v1/orders"}, {"empty", true}},
        {{"method", "GET"}, {"path", "/v1/orders"}, {"status", 200}, {"raw", "<html>ok</html>"}},
        {{"method", "GET"}, {"path", "/v1/orders"}, {"status", 201}, {"raw", "{\"items\": [1,"}},
    };
    for (const auto& rule : rules) {
        inject(rule);
        EXPECT_TRUE(ok("orders_list").is_null()) << rule.dump();
    }
}

namespace {
enum class Seen { passing, refused, final, none };

// How the failure of `f` is told: as one that may pass, as a download refused for good, or plain.
std::pair<Seen, std::string> seen(const std::function<void()>& f) {
    try {
        f();
    } catch (const cloud::PassingFailure& e) {
        return {Seen::passing, e.code()};
    } catch (const cloud::RefusedDownload& e) { return {Seen::refused, e.code()}; } catch (const AppError& e) {
        return {Seen::final, e.code()};
    }
    return {Seen::none, ""};
}
}  // namespace

// Which failures may pass is one judgement for the service's answers and for downloads alike: an
// answer of 500 or more, 429, 408, 421 or 425, or a lost connection. A refusal that is not the
// service's own {code, message} says nothing of what was asked and may pass too, but a file
// server's refusal of a download is final; any other answer is final, a download's as a refusal
// of its file. The codes stay those of the service's body.
TEST_F(ErrorMappingTest, FailuresThatMayPassAreToldApart) {
    struct Case {
        const char* name;
        Json rule;
        Seen answer, download;
        const char* code;  // of the service's answer; a download's is always "E_NETWORK"
    } cases[] = {
        {"502 from a proxy", {{"status", 502}, {"raw", "bad gateway"}}, Seen::passing, Seen::passing, "E_SERVER"},
        {"503 with a kept code",
         {{"status", 503}, {"body", {{"code", "E_QUOTA"}, {"message", "m"}}}},
         Seen::passing,
         Seen::passing,
         "E_QUOTA"},
        {"429",
         {{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}, {"message", "slow down"}}}},
         Seen::passing,
         Seen::passing,
         "E_RATE_LIMIT"},
        {"connection dropped", {{"drop", true}}, Seen::passing, Seen::passing, "E_NETWORK"},
        {"404",
         {{"status", 404}, {"body", {{"code", "E_NOT_FOUND"}, {"message", "no"}}}},
         Seen::final,
         Seen::refused,
         "E_NOT_FOUND"},
        {"403 in plain text", {{"status", 403}, {"raw", "expired"}}, Seen::passing, Seen::refused, "E_SERVER"},
        {"404 in plain text",
         {{"status", 404}, {"raw", "404 page not found"}},
         Seen::passing,
         Seen::refused,
         "E_SERVER"},
        {"400 as an HTML page",
         {{"status", 400}, {"raw", "<html><body>Bad Request</body></html>"}, {"content_type", "text/html"}},
         Seen::passing,
         Seen::refused,
         "E_SERVER"},
        {"404 with a code but no message: the service's own",
         {{"status", 404}, {"body", {{"code", "E_NOT_FOUND"}}}},
         Seen::final,
         Seen::refused,
         "E_NOT_FOUND"},
        {"408", {{"status", 408}, {"raw", "request timeout"}}, Seen::passing, Seen::passing, "E_SERVER"},
        {"421", {{"status", 421}, {"raw", "misdirected request"}}, Seen::passing, Seen::passing, "E_SERVER"},
        {"425",
         {{"status", 425}, {"body", {{"code", "E_PARAM"}, {"message", "too early"}}}},
         Seen::passing,
         Seen::passing,
         "E_PARAM"},
        {"400",
         {{"status", 400}, {"body", {{"code", "E_PARAM"}, {"message", "p"}}}},
         Seen::final,
         Seen::refused,
         "E_PARAM"},
    };
    sign_up();
    const CloudClient client(cloud().base_url(), {.download_retry_pauses = {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json rule = c.rule;
        rule["method"] = "GET";
        rule["path"] = "/v1/me";
        inject(rule);
        EXPECT_EQ(seen([&] { client.authed("GET", "/v1/me"); }), std::pair(c.answer, std::string(c.code)));
        rule["path"] = "/files/*";
        inject(rule);
        EXPECT_EQ(seen([&] { client.download(cloud().origin() + "/files/up_0001/a.jpg"); }),
                  std::pair(c.download, std::string("E_NETWORK")));
    }
}

// A request that got no answer of the service's own tells what it met, as a short text the
// director may read (its body's blanks collapsed, a long page cut), and whether the service may
// still have carried it out: it left, and no answer or one of something in front of the service came.
TEST_F(ErrorMappingTest, AFailureThatMayPassSaysWhatItMetAndWhetherTheRequestMayHaveBeenDone) {
    const std::string page = "<html>\n\t<body>" + std::string(300, 'x') + "</body>\n</html>";
    struct Case {
        const char* name;
        Json rule;
        std::string met;
        long status;
        bool may_have_been_done;
    } cases[] = {
        {"a plain-text 404",
         {{"status", 404}, {"raw", "404 page not found"}},
         "HTTP 404: 404 page not found",
         404,
         true},
        {"a gateway's 504", {{"status", 504}, {"raw", "Gateway Timeout"}}, "HTTP 504: Gateway Timeout", 504, true},
        {"a long HTML page",
         {{"status", 400}, {"raw", page}, {"content_type", "text/html"}},
         "HTTP 400: <html> <body>" + std::string(120 - 13, 'x') + "…",
         400,
         true},
        {"an empty 404", {{"status", 404}, {"empty", true}}, "HTTP 404", 404, true},
        {"the service's own 503",
         {{"status", 503}, {"body", {{"code", "E_QUOTA"}, {"message", "m"}}}},
         R"(HTTP 503: {"code":"E_QUOTA","message":"m"})",
         503,
         false},
        {"a connection closed", {{"drop", true}}, "no answer: Empty reply from server", 0, true},
    };
    sign_up();
    const CloudClient client(cloud().base_url());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json rule = c.rule;
        rule["method"] = "GET";
        rule["path"] = "/v1/me";
        inject(rule);
        try {
            client.authed("GET", "/v1/me");
            ADD_FAILURE() << "answered";
        } catch (const cloud::PassingFailure& e) {
            EXPECT_EQ(e.met().text, c.met);
            EXPECT_EQ(e.met().status, c.status);
            EXPECT_EQ(e.met().may_have_been_done, c.may_have_been_done);
            EXPECT_EQ(cloud::may_have_been_carried_out(e), c.may_have_been_done);
        }
    }
    // Nothing listening: the request never left.
    const CloudClient nowhere("http://127.0.0.1:" + std::to_string(test_support::free_port()) + "/api");
    try {
        nowhere.anon("GET", "/v1/me");
        ADD_FAILURE() << "answered";
    } catch (const cloud::PassingFailure& e) {
        EXPECT_EQ(e.met().text.rfind("no answer: ", 0), 0u) << e.met().text;
        EXPECT_FALSE(cloud::may_have_been_carried_out(e));
    }
}

}  // namespace velmora
