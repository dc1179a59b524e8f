// A job stays with the service it was posted to. With another address set, the task ends its run
// keeping the job (so the queue goes on at the new address) and names the job's address and
// account; neither its retry nor a restart judges the job gone at the other service or posts it
// there, even for an account of the same user id or e-mail. Back at the job's service and account,
// the retry takes the job up.
#include "queue/task_queue.h"
#include "worker_fixture.h"

namespace velmora {

class JobService : public WorkerFixture {
protected:
    JobService() { cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}}); }
    // Points the workbench at `service` and signs the director in there.
    void use(const test_support::DevcloudProcess& service) {
        ok("settings_set", {{"key", "server_base_url"}, {"value", service.base_url()}});
        ok("auth_login", {{"email", kDirector}, {"password", "secret-pass"}});
    }
    static std::string user_id(const test_support::DevcloudProcess& service) {
        return service.post_control("/__dev/users", {{"email", kDirector}})["user_id"];
    }
};

TEST_F(JobService, AJobWaitsForItsServiceAndAccount) {
    struct Case {
        const char* name;
        bool same_user_id;  // else the same e-mail under another id
        bool at_restart;    // else met by a poll of the running job
    } cases[] = {
        {"the same user id there, met by a poll", true, false},
        {"the same e-mail under another id there, met by a poll", false, false},
        {"the same user id there, met at a restart", true, true},
        {"the same e-mail under another id there, met at a restart", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::DevcloudProcess there;
        if (!c.same_user_id)
            there.post_control("/__dev/users", {{"email", "first@example.com"}, {"password", "first-pass"}});
        there.post_control("/__dev/users", {{"email", kDirector}, {"password", "secret-pass"}, {"credits", 100000}});
        there.post_control("/__dev/jobs/config", {{"timing", "instant"}});
        ASSERT_EQ(user_id(there) == user_id(cloud), c.same_user_id);

        use(cloud);
        const int64_t before = credits();
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        EXPECT_EQ(task_row(id)["job_service"], cloud.base_url());
        if (c.at_restart) {
            states.queue->stop();  // the process ends with the task polling
            restart();
        }
        use(there);
        if (c.at_restart) states.queue->recover();

        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_EQ(failed["error_code"], "E_OTHER_ACCOUNT");
        const std::string message = failed["error_msg"];
        EXPECT_NE(message.find(cloud.base_url()), std::string::npos) << message;
        EXPECT_NE(message.find(kDirector), std::string::npos) << message;
        EXPECT_EQ(failed["provider_task_id"], job) << "the job stays with the task";
        EXPECT_EQ(failed["job_service"], cloud.base_url());

        // The queue goes on at the new address.
        const std::string next = start_task("video", video_request("a dog runs"));
        EXPECT_EQ(wait_status(next)["status"], "succeeded");
        EXPECT_EQ(jobs_made(there, next), 1);
        EXPECT_EQ(fails("task_retry", {{"id", id}}), Json({{"code", "E_OTHER_ACCOUNT"}, {"detail", message}}));
        EXPECT_EQ(task_row(id), failed) << "a refused retry changes nothing";
        EXPECT_EQ(jobs_made(there, id), 0) << "nothing posted at the new service for the old task";

        use(cloud);
        const Json row = retry_kept_job(id, job);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(row["provider_task_id"], job);
        EXPECT_EQ(jobs_made(cloud, id), 1);
        EXPECT_EQ(jobs_made(there, id), 0);
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(before - credits(), 200);
    }
}

// Another address where nobody is signed in is asked as any request to it is, without a token: an
// unreachable one fails the task as the network (what an outage looks like), a service that refuses
// asks for a sign-in there; neither waits, and nothing is posted there.
TEST_F(JobService, APostToAnAddressNobodyIsSignedInAtFailsAsThatAddressAnswers) {
    test_support::DevcloudProcess there;
    struct Case {
        const char* name;
        std::string address;
        const char* code;
    } cases[] = {
        {"an unreachable address", "http://127.0.0.1:9/api", "E_NETWORK"},
        {"another service", there.base_url(), "E_AUTH_EXPIRED"},
    };
    use(cloud);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ok("settings_set", {{"key", "server_base_url"}, {"value", c.address}});
        const std::string id = start_task("video", video_request());
        const Json failed = wait_status(id);
        EXPECT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_EQ(failed["error_code"], c.code) << failed.dump();
        EXPECT_EQ(jobs_made(there, id), 0);
        EXPECT_EQ(jobs_made(cloud, id), 0);
    }
}

}  // namespace velmora
