// A job stays with the service it was posted to. With another address set, the task ends its run
// keeping the job (so the queue goes on at the new address) and names the job's address and
// account; neither its retry nor a restart judges the job gone at the other service or posts it
// there, even for an account of the same user id or e-mail. Back at the job's service and account,
// the retry takes the job up.
#include "queue/task_queue.h"
#include "secure/tokens.h"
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
    // Back at the job's service and account, the retry takes the one job up, paid for once there
    // and never posted at `there`.
    void taken_up_back_home(const std::string& id, const std::string& job, const test_support::DevcloudProcess& there,
                            int64_t credits_before) {
        use(cloud);
        const Json row = retry_kept_job(id, job);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(row["provider_task_id"], job);
        EXPECT_EQ(jobs_made(cloud, id), 1);
        EXPECT_EQ(jobs_made(there, id), 0);
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(credits_before - credits(), 200);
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

        taken_up_back_home(id, job, there, before);
    }
}

// A job kept by an earlier build, which kept no sign-in with it, met first when no sign-in with a
// known account is stored takes the address set then as its service: a later change of address and
// sign-in there ends its run naming that address (the queue goes on), a restart there does not hand
// it to the new service, and back home the retry takes the one job up.
TEST_F(JobService, AJobKeptByAnEarlierBuildWithNoAccountToldStaysAtTheAddressSetThen) {
    struct Case {
        const char* name;
        bool signed_out;  // else signed in with an account the service does not tell
    } cases[] = {{"signed out at the first start", true}, {"the account not told at the first start", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::DevcloudProcess there;
        there.post_control("/__dev/users", {{"email", kDirector}, {"password", "secret-pass"}, {"credits", 100000}});
        there.post_control("/__dev/jobs/config", {{"timing", "instant"}});
        use(cloud);
        const int64_t before = credits();
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        states.queue->stop();
        as_kept_by_an_earlier_build(id, "polling");
        if (c.signed_out) {
            ok("auth_logout");
        } else {
            const Json user = cloud.post_control("/__dev/users", {{"email", kDirector}, {"tokens", true}});
            secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
            cloud.post_control("/__dev/inject",
                               {{"method", "GET"}, {"path", "/api/v1/me"}, {"status", 503}, {"times", -1}});
        }
        restart();
        states.queue->recover();
        EXPECT_EQ(task_row(id)["job_service"], cloud.base_url()) << "given before any task resumes";
        EXPECT_TRUE(task_row(id)["job_account_email"].is_null());
        cloud.post_control("/__dev/inject/clear");

        use(there);
        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_EQ(failed["error_code"], "E_OTHER_ACCOUNT");
        EXPECT_NE(failed["error_msg"].get<std::string>().find(cloud.base_url()), std::string::npos) << failed.dump();
        EXPECT_EQ(failed["provider_task_id"], job);
        const std::string next = start_task("video", video_request("a dog runs"));
        EXPECT_EQ(wait_status(next)["status"], "succeeded") << "the queue goes on there";

        states.queue->stop();
        restart();
        states.queue->recover();
        EXPECT_EQ(task_row(id)["job_service"], cloud.base_url()) << "a restart there keeps its service";
        EXPECT_EQ(fails("task_retry", {{"id", id}})["code"], "E_OTHER_ACCOUNT");

        taken_up_back_home(id, job, there, before);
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
