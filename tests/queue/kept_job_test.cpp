// A job posted once is paid for once: a poll that fails for a passing reason goes on polling, and
// a retry of a task whose job the service still runs takes that job up instead of posting it again.
#include "queue/task_queue.h"
#include "worker_fixture.h"

namespace velmora {

class KeptJob : public WorkerFixture {
protected:
    KeptJob() { cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}}); }

    // Whether the stand-in has answered a read of the job with an injected fault.
    bool fault_answered(const std::string& job) {
        for (const auto& entry : cloud.journal())
            if (entry.value("method", "") == "GET" && entry.value("path", "") == "/api/v1/ai/jobs/" + job &&
                entry.value("injected", false))
                return true;
        return false;
    }
};

namespace {
// The price of the fixture's video request: 2 s at 720p, 100 credits a second.
constexpr int64_t kOneTake = 200;
}  // namespace

TEST_F(KeptJob, AJobStillRunningIsTakenUpAndPaidForOnce) {
    const Json kHtml400 = {
        {"status", 400}, {"raw", "<html><body><h1>400 Bad Request</h1></body></html>"}, {"content_type", "text/html"}};
    struct Case {
        const char* name;
        Json read_fault;  // answers the next read of the job; null: none
        bool cancel_then_retry;
    } cases[] = {
        {"one 502 to a poll", {{"status", 502}, {"raw", "bad gateway"}}, false},
        {"one 429 to a poll", {{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}, {"message", "slow down"}}}}, false},
        {"a cancel, then a retry once the worker stopped", nullptr, true},
        {"a cancel, then a retry whose first ask is answered 503", {{"status", 503}, {"raw", "unavailable"}}, true},
        // Only the service's own {code, message} ends a job: a proxy's answer on the way passes.
        {"one 408 to a poll", {{"status", 408}, {"raw", "request timeout"}}, false},
        {"one 421 to a poll", {{"status", 421}, {"raw", "misdirected request"}}, false},
        {"one 425 to a poll", {{"status", 425}, {"raw", "too early"}}, false},
        {"a plain-text 404 to a poll", {{"status", 404}, {"raw", "404 page not found"}}, false},
        {"an HTML 400 to a poll", kHtml400, false},
        // A gateway's own {"message"} without the service's code, and an empty body, say nothing of the job.
        {"a 404 with a message and no code to a poll", {{"status", 404}, {"body", {{"message", "Not Found"}}}}, false},
        {"an empty 404 to a poll", {{"status", 404}, {"empty", true}}, false},
        {"a retry whose first ask is answered 408", {{"status", 408}, {"raw", "request timeout"}}, true},
        {"a retry whose first ask is answered 421", {{"status", 421}, {"raw", "misdirected request"}}, true},
        {"a retry whose first ask is answered 425", {{"status", 425}, {"raw", "too early"}}, true},
        {"a retry whose first ask is a plain-text 404", {{"status", 404}, {"raw", "404 page not found"}}, true},
        {"a retry whose first ask is an HTML 400", kHtml400, true},
        {"a retry whose first ask is a 404 with a message and no code",
         {{"status", 404}, {"body", {{"message", "Not Found"}}}},
         true},
        {"a retry whose first ask is an empty 404", {{"status", 404}, {"empty", true}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = credits();
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        if (c.cancel_then_retry) {
            EXPECT_TRUE(ok("task_cancel", {{"id", id}}).is_null());
            states.queue->drain();  // the worker sees the cancel at its next check and stops
            ASSERT_EQ(task_row(id)["status"], "canceled");
        }
        if (!c.read_fault.is_null()) {
            Json rule = c.read_fault;
            rule["method"] = "GET";
            rule["path"] = "/api/v1/ai/jobs/" + job;
            cloud.post_control("/__dev/inject", rule);
        }
        if (c.cancel_then_retry) EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        if (!c.read_fault.is_null()) ASSERT_TRUE(wait_until([&] { return fault_answered(job); }));
        if (c.cancel_then_retry) ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        EXPECT_EQ(job_posts(id), 1);

        cloud.post_control("/__dev/jobs/complete", {{"id", job}});
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(row["provider_task_id"], job);
        EXPECT_EQ(job_posts(id), 1);
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(before - credits(), kOneTake);
    }
}

// A retry sent the moment a failure is announced, as an agent following the events would send it,
// runs: the task is never left queued without a worker.
TEST_F(KeptJob, ARetrySentAsTheFailureIsAnnouncedRuns) {
    for (int i = 0; i < 3; ++i)
        cloud.post_control("/__dev/jobs/outcomes",
                           {{"outcome", "failed"}, {"error_code", "E_QUOTA"}, {"error_msg", "busy"}});
    cloud.post_control("/__dev/jobs/config", {{"timing", "instant"}});
    std::vector<std::string> answers;
    // Listeners run on the worker's thread while it announces: the retry lands before the
    // failed run has given up its place in the queue.
    const auto listening = states.handle->events->attach([&](const std::string& name, const OJson& payload) {
        if (name == "task_updated" && payload["status"] == "failed")
            answers.push_back(dispatcher->run("task_retry", {{"id", payload["id"].get<std::string>()}}).body);
    });
    const std::string id = start_task("video", video_request());
    const Json row = wait_status(id, "succeeded");
    states.queue->drain();
    states.handle->events->detach(listening);
    EXPECT_EQ(row["status"], "succeeded") << row.dump();
    EXPECT_EQ(answers, std::vector<std::string>(3, "null"));
    EXPECT_EQ(job_posts(id), 4);  // each failed job is posted anew, as any retry of a failed job
    EXPECT_EQ(takes(id), 1);
}

// A job whose reads the service refuses for good (410 expired, 403, 414, or 404 in its own words,
// its code with or without a message) is gone like one it no longer knows, whether a poll meets the
// refusal or the first ask after a restart: the task drops it, its message says the retry makes it
// anew at the usual price, and the retry does.
TEST_F(KeptJob, AJobRefusedForGoodIsMadeAnewByTheRetry) {
    const std::string kAnew = "重试会作为新任务重新生成这段视频，按正常价格扣费。";
    struct Case {
        const char* name;
        int status;
        bool at_restart;  // else met by a poll of the running job
        Json body = {{"code", "E_JOB_EXPIRED"}, {"message", "job expired"}};
        const char* reason = "job expired";
    } cases[] = {
        {"410 to a poll", 410, false},
        {"403 to a poll", 403, false},
        {"414 to a poll", 414, false},
        {"410 to the ask at a restart", 410, true},
        {"403 to the ask at a restart", 403, true},
        {"414 to the ask at a restart", 414, true},
        {"404 with the service's code alone to a poll",
         404,
         false,
         {{"code", "E_NOT_FOUND"}},
         "the service refused: E_NOT_FOUND"},
        {"404 with the service's code and a null message to a poll",
         404,
         false,
         {{"code", "E_NOT_FOUND"}, {"message", nullptr}},
         "the service refused: E_NOT_FOUND"},
        {"404 with the service's code alone to the ask at a restart",
         404,
         true,
         {{"code", "E_NOT_FOUND"}},
         "the service refused: E_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
        const int64_t before = credits();
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        if (c.at_restart) {
            states.queue->stop();  // the process ends with the task polling
            restart();
        }
        cloud.post_control("/__dev/inject", {{"method", "GET"},
                                             {"path", "/api/v1/ai/jobs/" + job},
                                             {"status", c.status},
                                             {"body", c.body},
                                             {"times", -1}});
        if (c.at_restart) states.queue->recover();
        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_NE(failed["error_msg"].get<std::string>().find(kAnew + "原因：" + c.reason), std::string::npos)
            << failed["error_msg"];
        EXPECT_TRUE(failed["provider_task_id"].is_null()) << "the job is dropped";

        cloud.post_control("/__dev/inject/clear");
        cloud.post_control("/__dev/jobs/config", {{"timing", "instant"}});
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json retried = wait_status(id);
        EXPECT_EQ(retried["status"], "succeeded") << retried.dump();
        EXPECT_NE(retried["provider_task_id"], job);
        EXPECT_EQ(job_posts(id), 2);
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(before - credits(), kOneTake) << "the dropped job never finished, so only the new one is charged";
    }
}

}  // namespace velmora
