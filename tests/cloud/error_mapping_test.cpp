#include "support/cloud_fixture.h"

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
         "server error"},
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

}  // namespace velmora
