// An agent's client that asks for no progress hears nothing of its job until the answer. A job
// longer than the client's idle limit (300 s in Node's fetch) must still reach it: the server
// keeps the answer's stream alive meanwhile. The one long test of the suites (see long_tests.cmake).
#include "mcp_cloud_fixture.h"

#include <gtest/gtest.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;

// Fifteen polls at the server's pace (5 s growing by half up to 30 s) take about six minutes.
constexpr const char* kSixMinuteVideo = "a slow tide comes in [[polls:15]]";

using SilentLongCallTest = McpCloudTest;

TEST_F(SilentLongCallTest, AVideoOfSixMinutesIsAnsweredWithItsFileToAClientAskingNoProgress) {
    const json result = sdk_call_tool("generate_video", {{"prompt", kSixMinuteVideo}}, /*silent=*/true);

    ASSERT_EQ(result["isError"], false) << result.dump();
    const std::string job = posted_job();
    EXPECT_EQ(result_texts(result), std::vector<std::string>{(workdir / (job + ".mp4")).string()});
    EXPECT_TRUE(result["progress"].empty());
    const auto posts = requests("POST", "/api/v1/ai/jobs");
    const auto polls = requests("GET", "/api/v1/ai/jobs/" + job);
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_FALSE(polls.empty());
    // The job outlasted the client's idle limit.
    EXPECT_GT(polls.back()["time_ms"].get<int64_t>() - posts[0]["time_ms"].get<int64_t>(), 300'000);
}

}  // namespace
}  // namespace velmora::mcp_test
