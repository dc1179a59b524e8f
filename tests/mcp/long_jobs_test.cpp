// A job that takes long: progress streamed to a client that asks for it, the time limit, and a
// client's cancellation ending the wait. The job itself goes on at the service in both cases.
#include "mcp_cloud_fixture.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class LongJobsTest : public McpCloudTest {
protected:
    // Starts a call in the client's session whose job never ends, once its job is posted; the
    // answer comes when the call is cancelled.
    std::future<httplib::Result> start_endless_call(const std::string& request_id) {
        const json call = {
            {"jsonrpc", "2.0"},
            {"id", request_id},
            {"method", "tools/call"},
            {"params", {{"name", "generate_image"}, {"arguments", {{"prompt", "never done [[manual]]"}}}}}};
        caller = std::make_unique<McpClient>(mcp->port(), client->session_id());
        auto answer = std::async(std::launch::async, [this, call] { return caller->post(call); });
        posted_job();
        return answer;
    }

    std::unique_ptr<McpClient> caller;  // a client of its own for each thread
};

// The JSON-RPC messages of an event-stream body, in order.
std::vector<json> sse_messages(const std::string& body) {
    std::vector<json> out;
    size_t at = 0;
    while ((at = body.find("data: ", at)) != std::string::npos) {
        const size_t end = body.find('\n', at);
        out.push_back(json::parse(body.substr(at + 6, end - at - 6)));
        at = end;
    }
    return out;
}

TEST_F(LongJobsTest, ProgressIsStreamedBeforeTheResultWhenAsked) {
    const json call = {
        {"jsonrpc", "2.0"},
        {"id", 41},
        {"method", "tools/call"},
        {"params",
         {{"name", "generate_image"}, {"arguments", {{"prompt", "a kite"}}}, {"_meta", {{"progressToken", "tok-1"}}}}}};
    auto res = client->post(call, {{"Accept", "text/event-stream"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream");
    const auto messages = sse_messages(res->body);
    ASSERT_EQ(messages.size(), 2u) << res->body;
    EXPECT_EQ(messages[0]["method"], "notifications/progress");
    EXPECT_EQ(messages[0]["params"]["progressToken"], "tok-1");
    EXPECT_NE(messages[0]["params"]["message"].get<std::string>().find("submitted"), std::string::npos);
    EXPECT_EQ(messages[1]["id"], 41);
    EXPECT_EQ(messages[1]["result"]["isError"], false) << messages[1].dump();
}

TEST_F(LongJobsTest, AJobOutlastingTheTimeLimitIsLeftToGetJob) {
    start_mcp(token, {"--job-timeout", "1"});
    const json result = client->call_tool("generate_video", {{"prompt", "a slow sunrise [[manual]]"}});
    EXPECT_EQ(result["isError"], true);
    const std::string text = result_texts(result).at(0);
    EXPECT_TRUE(text.starts_with("E_TIMEOUT: ")) << text;

    const auto posts = requests("POST", "/api/v1/ai/jobs");
    ASSERT_EQ(posts.size(), 1u);
    const std::string job = posts[0]["response"]["id"];
    EXPECT_NE(text.find(job), std::string::npos) << "the error names the job to read later";
    const json state = json::parse(result_texts(client->call_tool("get_job", {{"job_id", job}})).at(0));
    EXPECT_EQ(state["status"], "running");
    EXPECT_EQ(workdir_files(), std::vector<std::string>());
}

TEST_F(LongJobsTest, ACancelledCallStopsWaiting) {
    start_mcp(token, {"--job-timeout", "60"});  // bounds the wait should cancelling fail
    auto answer = start_endless_call("call-to-cancel");

    // Another session naming the same request id cancels nothing.
    McpClient stranger(mcp->port());
    stranger.initialize();
    const json cancel = {
        {"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", "call-to-cancel"}}}};
    ASSERT_EQ(stranger.post(cancel)->status, 202);
    EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout);

    ASSERT_EQ(client->post(cancel)->status, 202);
    auto res = answer.get();
    ASSERT_TRUE(res);
    const json reply = json::parse(res->body);
    EXPECT_EQ(reply["id"], "call-to-cancel");
    EXPECT_EQ(reply["result"]["isError"], true);
    EXPECT_TRUE(result_texts(reply["result"]).at(0).starts_with("E_CANCELED: ")) << reply.dump();
    const std::string job = requests("POST", "/api/v1/ai/jobs").at(0)["response"]["id"];
    EXPECT_TRUE(requests("GET", "/api/v1/ai/jobs/" + job).empty()) << "cancelled before its first poll";
}

// A flood of sessions that each do work, as a client does, forgets the least recently used
// sessions but never one whose call is still running.
TEST_F(LongJobsTest, ASessionWithACallRunningOutlastsASessionFlood) {
    start_mcp(token, {"--job-timeout", "60"});  // bounds the wait should cancelling fail
    auto answer = start_endless_call("long-call");

    for (int i = 0; i < 1000; ++i) {
        McpClient flooder(mcp->port());
        flooder.initialize();
        ASSERT_TRUE(flooder.request("tools/list").contains("result")) << "session " << i;
    }
    EXPECT_EQ(answer.wait_for(0ms), std::future_status::timeout) << "the call ended under the flood";

    const json cancel = {
        {"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", "long-call"}}}};
    ASSERT_EQ(client->post(cancel)->status, 202) << "the session of a running call was forgotten";
    auto res = answer.get();
    ASSERT_TRUE(res);
    EXPECT_TRUE(result_texts(json::parse(res->body)["result"]).at(0).starts_with("E_CANCELED: ")) << res->body;
}

}  // namespace
}  // namespace velmora::mcp_test
