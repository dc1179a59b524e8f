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
        {404, R"({"code":"E_NOT_FOUND"})", true},              // no message: not the service's shape
        {404, R"({"code":404,"message":"not found"})", true},  // a code that is no text
        {403, R"({"code":"E_FORBIDDEN","message":"no"})", false},
        {401, "<html>Unauthorized</html>", false},  // a refused sign-in asks for a renewal whoever said it
        {408, own, true},
        {503, own, true},
        {200, "ok", false},
    };
    for (const auto& c : cases) EXPECT_EQ(passing_refusal(c.status, c.body), c.passing) << c.status << " " << c.body;
}

}  // namespace velmora
