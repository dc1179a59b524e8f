#include "core/passing_failure.h"

#include <gtest/gtest.h>

namespace velmora {

// The edges of the one rule that polls and downloads of the workbench and the MCP server share.
TEST(PassingFailure, AnswersAndTransferEndsThatMayPass) {
    const std::pair<long, bool> statuses[] = {{200, false}, {400, false}, {401, false}, {404, false}, {408, true},
                                              {421, true},  {425, true},  {428, false}, {429, true},  {430, false},
                                              {499, false}, {500, true},  {502, true},  {503, true},  {599, true}};
    for (const auto& [status, passing] : statuses) EXPECT_EQ(passing_http_status(status), passing) << status;

    const std::pair<CURLcode, bool> codes[] = {{CURLE_COULDNT_CONNECT, true},
                                               {CURLE_COULDNT_RESOLVE_HOST, true},
                                               {CURLE_OPERATION_TIMEDOUT, true},
                                               {CURLE_GOT_NOTHING, true},
                                               {CURLE_RECV_ERROR, true},
                                               {CURLE_PARTIAL_FILE, true},
                                               {CURLE_UNSUPPORTED_PROTOCOL, false},
                                               {CURLE_URL_MALFORMAT, false},
                                               {CURLE_PEER_FAILED_VERIFICATION, false},
                                               {CURLE_ABORTED_BY_CALLBACK, false},
                                               {CURLE_WRITE_ERROR, false},
                                               {CURLE_TOO_MANY_REDIRECTS, false}};
    for (const auto& [code, passing] : codes) EXPECT_EQ(passing_curl_code(code), passing) << code;
}

// Only the service's own answer refuses what was asked; a proxy's page in between passes.
TEST(PassingFailure, RefusalsThatAreNotTheServicesOwnPass) {
    const std::string_view own = R"({"code":"E_NOT_FOUND","message":"job not found"})";
    struct Case {
        long status;
        std::string_view body;
        bool passing;
    } cases[] = {
        {404, own, false},
        {404, "404 page not found", true},
        {400, "<html><body>Bad Request</body></html>", true},
        {404, "", true},
        {404, R"({"code":"E_NOT_FOUND"})", false},  // the code is what is read; the message may be missing
        {404, R"({"code":"E_NOT_FOUND","message":null})", false},
        {404, R"({"code":"E_NOT_FOUND","message":7})", false},
        {403, R"({"code":"E_AUTH"})", false},
        {404, R"({"message":"Not Found"})", true},  // a gateway's own words without the service's code
        {404, R"({"message":"no Route matched with those values"})", true},
        {404, R"({"code":404,"message":"not found"})", true},  // a code that is no text
        {404, R"({"code":null,"message":"not found"})", true},
        {404, R"(["E_NOT_FOUND"])", true},
        {403, R"({"code":"E_FORBIDDEN","message":"no"})", false},
        {401, "<html>Unauthorized</html>", false},  // a refused sign-in asks for a renewal whoever said it
        {408, own, true},
        {503, own, true},
        {200, "ok", false},
    };
    for (const auto& c : cases) EXPECT_EQ(passing_refusal(c.status, c.body), c.passing) << c.status << " " << c.body;
}

// What is read of a refusal in the service's own words.
TEST(PassingFailure, TheServicesOwnRefusalIsReadByItsCode) {
    const auto full = read_service_refusal(R"({"code":"E_NOT_FOUND","message":"job not found"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, "E_NOT_FOUND");
    EXPECT_EQ(full->message, "job not found");
    const auto bare = read_service_refusal(R"({"code":"E_AUTH","message":null})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->code, "E_AUTH");
    EXPECT_FALSE(bare->message);
}

// A request whose answer was lost after it left may have been done; one that never left, or that
// the service itself refused, was not.
TEST(PassingFailure, ARequestMayHaveBeenDoneOnlyWhenItLeftAndNoOwnAnswerCame) {
    struct Case {
        bool sent;
        long status;
        std::string_view body;
        bool maybe_done;
    } cases[] = {
        {false, 0, "", false},  // nothing reachable, a refused connection
        {true, 0, "", true},    // a connection closed with no answer, a time-out after sending
        {true, 504, "Gateway Timeout", true},
        {true, 502, "<html><body>Bad Gateway</body></html>", true},
        {true, 400, "<html><body>Bad Request</body></html>", true},
        {true, 404, R"({"message":"Not Found"})", true},
        {true, 503, R"({"code":"E_SERVER","message":"busy"})", false},  // the service's own refusal
        {true, 402, R"({"code":"E_INSUFFICIENT_CREDITS"})", false},
        {true, 401, "<html>Unauthorized</html>", false},
        {true, 200, R"({"id":"job-1"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(may_have_been_done(c.sent, c.status, c.body), c.maybe_done)
            << c.sent << " " << c.status << " " << c.body;
}

}  // namespace velmora
