// A job whose reads meet answers that are not the service's own says so on its row: what it meets
// and since when. Once they have been nothing but a 4xx of something in front of the service for
// the bound, its run ends keeping the job, so that the one-at-a-time queue goes on, and the retry
// takes the job up, paid for once. The service in trouble (5xx, 429, 408) or no answer at all is
// polled on as before.
#include "db/ids.h"
#include "queue/task_queue.h"
#include "services/settings.h"
#include "worker_fixture.h"

#include <algorithm>

namespace velmora {

namespace {
const std::string kUnanswered = "查询这个生成任务时收到的都不是服务本身的回答";
constexpr int64_t kWaitingVideoPrice = 200;  // the fixture's video request: 2 s at 720p

// The reads of a job that the case's faults answer: each answer once, in order, or one answer
// every time.
Json every_time(Json fault) {
    fault["times"] = -1;
    return fault;
}
}  // namespace

class NotTheServicesAnswers : public WorkerFixture {
protected:
    NotTheServicesAnswers() {
        cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
        settings::set(*states.app->pool, "job_foreign_answer_limit_ms", "1000");
        listening_ = states.handle->events->attach([this](const std::string& name, const OJson& payload) {
            // The events of a task still at work; a failure's event shows what its run met too.
            if (name != "task_updated" || payload["passing_answer"].is_null() || payload["status"] == "failed") return;
            std::lock_guard guard(events_lock);
            shown_.emplace_back(payload["id"].get<std::string>(), payload["passing_answer"].get<std::string>());
        });
    }
    ~NotTheServicesAnswers() override { states.handle->events->detach(listening_); }

    // How many "task_updated" events of the task at work showed `answer`.
    int times_shown(const std::string& id, const std::string& answer) {
        std::lock_guard guard(events_lock);
        return static_cast<int>(std::count(shown_.begin(), shown_.end(), std::pair{id, answer}));
    }
    // The reads of the job that the stand-in answered with an injected fault.
    int faulted_reads(const std::string& job) {
        int reads = 0;
        for (const auto& entry : cloud.journal())
            if (entry.value("method", "") == "GET" && entry.value("path", "") == "/api/v1/ai/jobs/" + job &&
                entry.value("injected", false))
                ++reads;
        return reads;
    }
    void answer_reads(const std::string& job, const std::vector<Json>& faults) {
        for (Json rule : faults) {
            rule["method"] = "GET";
            rule["path"] = "/api/v1/ai/jobs/" + job;
            cloud.post_control("/__dev/inject", rule);
        }
    }

private:
    size_t listening_ = 0;
    std::vector<std::pair<std::string, std::string>> shown_;  // (task id, passing answer)
};

TEST_F(NotTheServicesAnswers, AJobWaitingOnThemSaysSoAndEndsItsRunAtTheBoundKeepingItsJob) {
    const Json kBadGateway = {{"status", 502}, {"raw", "bad gateway"}};
    const Json kPlain404 = {{"status", 404}, {"raw", "404 page not found"}};
    std::vector<Json> alternating;
    for (int i = 0; i < 8; ++i) alternating.insert(alternating.end(), {kPlain404, kBadGateway});
    struct Case {
        const char* name;
        std::vector<Json> faults;
        std::string shown;  // what the row shows of the last of them
        int times_shown;    // events that showed it: a new text shows, the same one again does not
        bool ends;          // else polled on until the service answers again
    } cases[] = {
        {"a plain-text 404 every time", {every_time(kPlain404)}, "HTTP 404: 404 page not found", 1, true},
        {"an HTML 403 every time",
         {every_time({{"status", 403},
                      {"raw", "<html>\n  <body><h1>403 Forbidden</h1></body>\n</html>\n"},
                      {"content_type", "text/html"}})},
         "HTTP 403: <html> <body><h1>403 Forbidden</h1></body> </html>",
         1,
         true},
        {"a gateway's own message without a code every time",
         {every_time({{"status", 404}, {"body", {{"message", "Not Found"}}}})},
         R"(HTTP 404: {"message":"Not Found"})",
         1,
         true},
        {"an empty 400 every time", {every_time({{"status", 400}, {"empty", true}})}, "HTTP 400", 1, true},
        {"a 502 every time", {every_time(kBadGateway)}, "HTTP 502: bad gateway", 1, false},
        {"a plain-text 429 every time",
         {every_time({{"status", 429}, {"raw", "slow down"}})},
         "HTTP 429: slow down",
         1,
         false},
        {"a plain-text 408 every time",
         {every_time({{"status", 408}, {"raw", "request timeout"}})},
         "HTTP 408: request timeout",
         1,
         false},
        {"a connection closed every time",
         {every_time({{"drop", true}})},
         "no answer: Empty reply from server",
         1,
         false},
        {"plain-text 404s between 502s, each starting the bound again", alternating, "HTTP 502: bad gateway", 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = credits();
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        const int64_t first_met = db::now_ms();
        answer_reads(job, c.faults);
        // Queued behind it: it runs only once this run has ended.
        const std::string next = c.ends ? start_task("video", video_request("a dog runs")) : "";

        ASSERT_TRUE(wait_until([&] { return task_row(id)["passing_answer"] == c.shown; })) << task_row(id).dump();
        const Json showing = task_row(id);
        ASSERT_TRUE(showing["passing_since"].is_number()) << showing.dump();
        EXPECT_GE(showing["passing_since"].get<int64_t>(), first_met);
        if (c.ends) {
            // The queue goes on: the next task runs once this run has ended.
            ASSERT_EQ(wait_status(next, "polling")["status"], "polling");
            const Json failed = task_row(id);
            ASSERT_EQ(failed["status"], "failed") << failed.dump();
            EXPECT_EQ(failed["error_code"], "E_NETWORK");
            const std::string message = failed["error_msg"];
            EXPECT_EQ(message.rfind(kUnanswered + "（" + c.shown + "）", 0), 0u) << message;
            EXPECT_NE(message.find("不会重新生成，也不会再次扣费"), std::string::npos) << message;
            EXPECT_EQ(failed["provider_task_id"], job) << "the job stays with the task";
            EXPECT_EQ(failed["job_service"], cloud.base_url());
            EXPECT_EQ(failed["job_account_email"], kDirector);
            EXPECT_EQ(failed["passing_answer"], c.shown) << "the failed row still names what it met";
            EXPECT_EQ(failed["passing_since"], showing["passing_since"]);

            cloud.post_control("/__dev/jobs/complete", {{"id", task_row(next)["provider_task_id"]}});
            EXPECT_EQ(wait_status(next)["status"], "succeeded");

            // A retry while the answers go on asks again, posts nothing, and ends again at the bound.
            EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
            const Json again = wait_status(id);
            EXPECT_EQ(again["error_code"], "E_NETWORK") << again.dump();
            EXPECT_EQ(again["error_msg"].get<std::string>().rfind(kUnanswered, 0), 0u) << again["error_msg"];
            EXPECT_EQ(job_posts(id), 1);

            cloud.post_control("/__dev/inject/clear");
            const Json row = retry_kept_job(id, job);
            EXPECT_EQ(row["status"], "succeeded") << row.dump();
            EXPECT_TRUE(row["passing_answer"].is_null()) << row.dump();
            EXPECT_TRUE(row["passing_since"].is_null()) << row.dump();
            EXPECT_EQ(before - credits(), 2 * kWaitingVideoPrice) << "this job and the next one, each charged once";
        } else {
            // Polled on well past the bound: the delays between reads alone add up to more than it.
            const int reads = std::max(static_cast<int>(c.faults.size()), 15);
            ASSERT_TRUE(wait_until([&] { return faulted_reads(job) >= reads; }));
            EXPECT_EQ(task_row(id)["status"], "polling");
            cloud.post_control("/__dev/inject/clear");
            EXPECT_TRUE(wait_until([&] { return task_row(id)["passing_answer"].is_null(); }))
                << "the service's answer clears it";
            EXPECT_TRUE(task_row(id)["passing_since"].is_null());
            cloud.post_control("/__dev/jobs/complete", {{"id", job}});
            EXPECT_EQ(wait_status(id)["status"], "succeeded");
            EXPECT_EQ(before - credits(), kWaitingVideoPrice);
        }
        EXPECT_EQ(times_shown(id, c.shown), c.ends ? 2 * c.times_shown : c.times_shown)
            << "shown once per run of the same answer";
        EXPECT_EQ(job_posts(id), 1);
        EXPECT_EQ(takes(id), 1);
    }
}

// A task that leaves its polls for any reason but the bound shows nothing more of what they met.
TEST_F(NotTheServicesAnswers, LeavingThePollsOtherwiseClearsWhatTheRowShowed) {
    struct Case {
        const char* name;
        bool cancel;  // else the service's own answer ends the job
    } cases[] = {{"cancelled", true}, {"the job failed at the service", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        answer_reads(job, {every_time({{"status", 404}, {"raw", "404 page not found"}})});
        ASSERT_TRUE(wait_until([&] { return !task_row(id)["passing_answer"].is_null(); }));
        if (c.cancel) {
            EXPECT_TRUE(ok("task_cancel", {{"id", id}}).is_null());
        } else {
            cloud.post_control("/__dev/inject/clear");
            cloud.post_control("/__dev/inject", {{"method", "GET"},
                                                 {"path", "/api/v1/ai/jobs/" + job},
                                                 {"status", 410},
                                                 {"body", {{"code", "E_JOB_EXPIRED"}, {"message", "job expired"}}},
                                                 {"times", -1}});
        }
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], c.cancel ? "canceled" : "failed") << row.dump();
        EXPECT_TRUE(row["passing_answer"].is_null()) << row.dump();
        EXPECT_TRUE(row["passing_since"].is_null()) << row.dump();
        cloud.post_control("/__dev/inject/clear");
    }
}

}  // namespace velmora
