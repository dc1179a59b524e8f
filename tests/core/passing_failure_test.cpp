#include "core/passing_failure.h"

#include <gtest/gtest.h>

namespace velmora {

// The edges of the one rule that polls and downloads of the workbench and the MCP server share.
TEST(PassingFailure, AnswersAndTransferEndsThatMayPass) {
    const std::pair<long, bool> statuses[] = {{200, false}, {400, false}, {401, false}, {404, false},
                                              {428, false}, {429, true},  {430, false}, {499, false},
                                              {500, true},  {502, true},  {503, true},  {599, true}};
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

}  // namespace velmora
