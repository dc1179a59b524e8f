// An agent's generation rides out what may well pass, as the workbench's own jobs do: answers of
// 500 and above, 429, 408, 421 or 425, or a refusal that is not the service's own, to its polls, a renewal of the
// sign-in that failed for such a reason, a lost connection or a refused answer to its download. The job is posted once,
// and a failure once it was posted names it.
#include "workbench_end.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class PassingFailuresTest : public WorkbenchChannelTest {
protected:
    // Starts generate_video with `prompt` in a client of its own.
    std::future<json> generate_video(const std::string& prompt) {
        caller = std::make_unique<McpClient>(mcp->port(), client->session_id());
        return std::async(std::launch::async, [this, prompt] {
            return caller->call_tool("generate_video", {{"prompt", prompt}});
        });
    }
    // Expects the call to have saved the video of the one job posted.
    void expect_the_video(const json& result) {
        ASSERT_EQ(result["isError"], false) << result.dump();
        const auto posts = requests("POST", "/api/v1/ai/jobs");
        ASSERT_EQ(posts.size(), 1u);
        const std::string job = posts[0]["response"]["id"];
        EXPECT_EQ(result_texts(result), std::vector<std::string>{(workdir / (job + ".mp4")).string()});
        EXPECT_EQ(read_file(workdir / (job + ".mp4")).substr(4, 4), "ftyp");
    }

    std::unique_ptr<McpClient> caller;
};

TEST_F(PassingFailuresTest, PollsRideOutAnswersOf500AndAboveAnd429) {
    cloud.post_control("inject", {{"rules",
                                   {{{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"status", 502}},
                                    {{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"status", 429}}}}});
    const json result = sdk_call_tool("generate_video", {{"prompt", "a ferry crossing [[polls:1]]"}});
    expect_the_video(result);
    // The agent is told of each refused poll, and that polling goes on.
    size_t told = 0;
    for (const auto& message : result["progress"]) told += message.get<std::string>().ends_with("; polling on");
    EXPECT_EQ(told, 2u) << result.dump();
    // The two refused polls and the one that read the finished job.
    const std::string job = requests("POST", "/api/v1/ai/jobs").at(0)["response"]["id"];
    EXPECT_EQ(requests("GET", "/api/v1/ai/jobs/" + job).size(), 3u);
}

// Only the service's own answer ends a job: a status that asking again may change, or a refusal
// whose body is not the service's own (no text "code": a proxy's page, an empty body, a gateway's
// {"message"} alone), is ridden out like a 503.
TEST_F(PassingFailuresTest, PollsRideOutWhatIsNotTheServicesOwnRefusal) {
    const json poll = {{"method", "GET"}, {"path", "/v1/ai/jobs/*"}};
    const std::vector<std::pair<std::string, json>> cases = {
        {"408", {{"status", 408}}},
        {"421", {{"status", 421}}},
        {"425", {{"status", 425}}},
        {"a proxy's plain-text 404", {{"status", 404}, {"raw", "404 page not found"}, {"content_type", "text/plain"}}},
        {"an HTML 400",
         {{"status", 400},
          {"raw", "<html><body><h1>400 Bad Request</h1></body></html>"},
          {"content_type", "text/html"}}},
        {"a gateway's own 404 with a message alone", {{"status", 404}, {"body", {{"message", "Not Found"}}}}},
        {"an empty 404", {{"status", 404}, {"empty", true}}},
        {"a 404 whose code is not a text", {{"status", 404}, {"body", {{"code", 404}, {"message", "Not Found"}}}}},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        cloud.post_control("journal/clear");
        json rule = poll;
        rule.update(answer);
        cloud.post_control("inject", rule);
        expect_the_video(client->call_tool("generate_video", {{"prompt", "a ferry crossing [[polls:1]]"}}));
        const std::string job = requests("POST", "/api/v1/ai/jobs").at(0)["response"]["id"];
        EXPECT_EQ(requests("GET", "/api/v1/ai/jobs/" + job).size(), 2u)
            << "the refused poll, then the one that read it";
    }
}

TEST_F(PassingFailuresTest, ARenewalThatFailedForAPassingReasonLeavesThePollsGoingOn) {
    auto answer = generate_video("a night market [[polls:1]]");
    posted_job();
    cloud.post_control("tokens/expire", {{"email", "agent@example.com"}});

    // Velmora's renewal answered 503 once: the poll is asked again at its delay.
    ASSERT_EQ(workbench->next_request(), "renew " + token);
    workbench->send("renewal-failed E_SERVER");
    ASSERT_EQ(workbench->next_request(), "renew " + token);
    workbench->send("token " + new_token("agent@example.com"));
    expect_the_video(answer.get());
}

// Downloads are tried again after each of the pauses while they fail for a passing reason; a
// refusal for good, or passing failures outlasting the pauses, end the call naming the job.
TEST_F(PassingFailuresTest, DownloadsAreTriedAgainWhileTheirFailureMayPass) {
    struct Case {
        std::string name;
        json faults;
        size_t downloads;  // attempts made
        bool saved;
    };
    const json drop = {{"method", "GET"}, {"path", "/media/*"}, {"drop", true}};
    const json unavailable = {{"method", "GET"}, {"path", "/media/*"}, {"status", 503}};
    const json forbidden = {{"method", "GET"}, {"path", "/media/*"}, {"status", 403}};
    json unavailable_always = unavailable;
    unavailable_always["times"] = -1;
    const std::vector<Case> cases = {
        {"a lost connection, then 503", json::array({drop, unavailable}), 3, true},
        {"408", json::array({{{"method", "GET"}, {"path", "/media/*"}, {"status", 408}}}), 2, true},
        {"refused for good", json::array({forbidden}), 1, false},
        {"503 past the pauses", json::array({unavailable_always}), 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.post_control("journal/clear");
        cloud.post_control("inject/clear");
        cloud.post_control("inject", {{"rules", c.faults}});
        const json result = client->call_tool("generate_video", {{"prompt", "a quiet pier"}});
        const auto posts = requests("POST", "/api/v1/ai/jobs");
        ASSERT_EQ(posts.size(), 1u);
        const std::string job = posts[0]["response"]["id"];
        size_t downloads = 0;
        for (const auto& e : cloud.journal()) downloads += e["route"].get<std::string>().starts_with("/media/") ? 1 : 0;
        EXPECT_EQ(downloads, c.downloads);
        const std::string kept = "job " + job + " stays at the service " + cloud.base_url() +
                                 " (already paid for) with the account agent@example.com: read it with get_job, "
                                 "which asks the service again and charges nothing new; do not generate it again";
        if (c.saved) {
            EXPECT_EQ(result["isError"], false) << result.dump();
        } else {
            EXPECT_TRUE(failed_with(result, "E_NETWORK", kept));
        }
    }
    const auto saved = std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.saved; });
    EXPECT_EQ(workdir_files().size(), static_cast<size_t>(saved)) << "only the saved videos, no partial file";
}

}  // namespace
}  // namespace velmora::mcp_test
