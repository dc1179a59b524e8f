// Polls that meet nothing but refusals not in the service's own words (something in front of it
// answering in its place) end an agent's call once they have for the bound, keeping the job: the
// agent is told where the job stays and that get_job asks again without a new charge. An answer of
// the service, or a service that cannot be reached, starts the bound afresh.
#include "mcp_cloud_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;

class AnswersInServicesPlaceTest : public McpCloudTest {
protected:
    // The bound, shortened from its ten minutes.
    void start_with_bound(const std::string& seconds) { start_mcp(token, {"--foreign-answer-limit", seconds}); }

    json every_poll(const json& answer) const {
        json rule = {{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"times", -1}};
        rule.update(answer);
        return rule;
    }
};

TEST_F(AnswersInServicesPlaceTest, TheCallEndsKeepingTheJobOnceThePollsMetOnlySuchAnswersForTheBound) {
    start_with_bound("2");
    struct Case {
        std::string name;
        json answer;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"a proxy's plain-text 404",
         {{"status", 404}, {"raw", "404 page not found"}, {"content_type", "text/plain"}},
         "HTTP 404"},
        {"an HTML 403",
         {{"status", 403}, {"raw", "<html><body>Forbidden</body></html>"}, {"content_type", "text/html"}},
         "HTTP 403"},
        {"an HTML 400",
         {{"status", 400}, {"raw", "<html><body>Bad Request</body></html>"}, {"content_type", "text/html"}},
         "HTTP 400"},
        {"a gateway's {\"message\"} 404", {{"status", 404}, {"body", {{"message", "Not Found"}}}}, "HTTP 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.post_control("journal/clear");
        cloud.post_control("inject", every_poll(c.answer));
        const json result = sdk_call_tool("generate_video", {{"prompt", "a tram in the rain [[polls:1]]"}});
        const auto posts = requests("POST", "/api/v1/ai/jobs");
        ASSERT_EQ(posts.size(), 1u);
        const std::string job = posts[0]["response"]["id"];
        EXPECT_TRUE(failed_with(
            result, "E_SERVER",
            "for 2 s every poll of job " + job + " was answered " + c.status + ", not in the service's own words"));
        EXPECT_TRUE(failed_with(result, "E_SERVER",
                                "job " + job + " stays at the service " + cloud.base_url() +
                                    " (already paid for) with the account agent@example.com: read it with get_job, "
                                    "which asks the service again and charges nothing new; do not generate it again"));
        const auto told = std::count_if(result["progress"].begin(), result["progress"].end(), [](const json& m) {
            return m.get<std::string>().find("polling on (answers not in the service's own words for") !=
                   std::string::npos;
        });
        EXPECT_GE(told, 2) << result.dump();

        // Once the way to the service mends, get_job reads the one job paid for.
        cloud.post_control("inject/clear");
        const json state = json::parse(result_texts(sdk_call_tool("get_job", {{"job_id", job}})).at(0));
        EXPECT_EQ(state["status"], "succeeded") << state.dump();
        EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
    }
}

// The service answering (a 503) or not reachable (a dropped connection) between such answers
// starts the bound afresh: the call goes on to its video.
TEST_F(AnswersInServicesPlaceTest, AnAnswerOfTheServiceOrNoneStartsTheBoundAfresh) {
    start_with_bound("3");
    const json in_its_place = {{"method", "GET"},
                               {"path", "/v1/ai/jobs/*"},
                               {"status", 404},
                               {"raw", "404 page not found"},
                               {"content_type", "text/plain"}};
    const std::vector<std::pair<std::string, json>> cases = {
        {"a 503", {{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"status", 503}}},
        {"a dropped connection", {{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"drop", true}}},
    };
    for (const auto& [name, between] : cases) {
        SCOPED_TRACE(name);
        cloud.post_control("journal/clear");
        // The first three polls, 3 s and 11 s apart: only the third would be past the bound if the
        // second had not started it afresh.
        cloud.post_control("inject", {{"rules", {in_its_place, between, in_its_place}}});
        const json result = sdk_call_tool("generate_video", {{"prompt", "a tram at night [[polls:1]]"}});
        ASSERT_EQ(result["isError"], false) << result.dump();
        const auto posts = requests("POST", "/api/v1/ai/jobs");
        ASSERT_EQ(posts.size(), 1u);
        const std::string job = posts[0]["response"]["id"];
        EXPECT_EQ(result_texts(result), std::vector<std::string>{(workdir / (job + ".mp4")).string()});
        EXPECT_EQ(requests("GET", "/api/v1/ai/jobs/" + job).size(), 4u);
    }
}

}  // namespace
}  // namespace velmora::mcp_test
