// A job's post whose answer was lost after it left this machine (a gateway's 502 or 504 page or an
// HTML 400 in place of the service's answer, a connection closed with no answer) may have made the
// job and charged it: the failure says so and that the retry posts it again, as the retry does. A
// post known never to have been carried out (nothing listening, the service's own refusal) keeps
// its words.
#include "queue/task_queue.h"
#include "support/built_mcp.h"
#include "worker_fixture.h"

namespace velmora {

namespace {
const std::string kMaybePosted =
    "服务可能已收到这个生成任务并会为它扣费，只是回答没有送到。重试会再次提交，可能再次扣费。原因：";
constexpr int64_t kPostedVideoPrice = 200;  // the fixture's video request: 2 s at 720p

// The rule in the place of a gateway that passed the post on and then lost the service's answer.
Json after_passing_it_on(Json rule) {
    rule["after_route"] = true;
    return rule;
}
}  // namespace

TEST_F(WorkerFixture, APostWhoseAnswerWasLostSaysTheJobMayHaveBeenMade) {
    const std::string nothing_listening = "http://127.0.0.1:" + std::to_string(test_support::free_port()) + "/api";
    struct Case {
        const char* name;
        Json rule;            // answers the post; null: none
        std::string address;  // the address set for the post; "": the stand-in's
        const char* code;
        const char* reason;  // the failure's own words after the words of a post that may have been made;
                             // nullptr: none of them, the failure keeps its own
        int64_t made;        // jobs the service made of the post
    } cases[] = {
        {"a gateway's 504", after_passing_it_on({{"status", 504}, {"raw", "Gateway Timeout"}}), "", "E_SERVER",
         "server error", 1},
        {"a gateway's 502", after_passing_it_on({{"status", 502}, {"raw", "Bad Gateway"}}), "", "E_SERVER",
         "server error", 1},
        {"an HTML 400",
         after_passing_it_on({{"status", 400},
                              {"raw", "<html><body><h1>400 Bad Request</h1></body></html>"},
                              {"content_type", "text/html"}}),
         "", "E_SERVER", "server error", 1},
        {"a connection closed with no answer", after_passing_it_on({{"drop", true}}), "", "E_NETWORK",
         "Empty reply from server", 1},
        {"nothing listening", nullptr, nothing_listening, "E_NETWORK", nullptr, 0},
        {"the service's own 503",
         {{"status", 503}, {"body", {{"code", "E_SERVER"}, {"message", "overloaded"}}}},
         "",
         "E_SERVER",
         nullptr,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.rule.is_null()) {
            Json rule = c.rule;
            rule["method"] = "POST";
            rule["path"] = "/api/v1/ai/jobs";
            cloud.post_control("/__dev/inject", rule);
        }
        if (!c.address.empty()) ok("settings_set", {{"key", "server_base_url"}, {"value", c.address}});
        const int64_t before = credits();
        const std::string id = start_task("video", video_request());
        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_EQ(failed["error_code"], c.code);
        const std::string message = failed["error_msg"];
        if (c.reason) EXPECT_EQ(message, kMaybePosted + c.reason);
        else EXPECT_EQ(message.find(kMaybePosted), std::string::npos) << message;
        EXPECT_EQ(jobs_made(cloud, id), c.made);
        EXPECT_EQ(before - credits(), c.made * kPostedVideoPrice);

        cloud.post_control("/__dev/inject/clear");
        ok("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        EXPECT_EQ(wait_status(id)["status"], "succeeded");
        EXPECT_EQ(jobs_made(cloud, id), c.made + 1) << "the retry posts the job again";
        EXPECT_EQ(takes(id), 1);
    }
}

}  // namespace velmora
