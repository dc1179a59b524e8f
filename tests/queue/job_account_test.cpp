// A job stays with the account that posted it: the service answers "not found" to any other
// account, which neither fails the task as gone nor posts the job anew under the other account.
#include "queue/task_queue.h"
#include "secure/tokens.h"
#include "worker_fixture.h"

#include <chrono>
#include <thread>

namespace velmora {

namespace {
constexpr const char* kOther = "other@example.com";
}  // namespace

class JobAccount : public WorkerFixture {
protected:
    JobAccount() {
        cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
        cloud.post_control("/__dev/users", {{"email", kOther}, {"password", "other-pass"}, {"credits", 100000}});
    }
    // A new sign-in of the account, stored with its account or, as older builds stored it, without.
    void sign_in(const std::string& email, bool with_account) {
        const Json user = cloud.post_control("/__dev/users", {{"email", email}, {"tokens", true}});
        secure::Tokens tokens{user["tokens"]["access_token"], user["tokens"]["refresh_token"]};
        if (with_account) tokens.account = {user["user_id"], email};
        secure::save_tokens(tokens);
    }
    int64_t credits_of(const std::string& email) {
        return cloud.post_control("/__dev/credits", {{"email", email}})["credits_balance"];
    }
    int me_reads() {
        int reads = 0;
        for (const auto& entry : cloud.journal())
            if (entry.value("method", "") == "GET" && entry.value("path", "") == "/api/v1/me") ++reads;
        return reads;
    }
};

// The fixture's sign-in does not know its account: the first post asks the service once and keeps
// the answer with the pair, and every posted job keeps the account it was posted under.
TEST_F(JobAccount, AnAccountNotKnownIsAskedOnceAndKeptWithEachJob) {
    cloud.post_control("/__dev/jobs/config", {{"timing", "instant"}});
    const std::string first = start_task("video", video_request());
    ASSERT_EQ(wait_status(first)["status"], "succeeded");
    const std::string second = start_task("video", video_request("a dog runs"));
    ASSERT_EQ(wait_status(second)["status"], "succeeded");
    EXPECT_EQ(me_reads(), 1);
    const auto tokens = secure::load_tokens();
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->account.email, kDirector);
    EXPECT_FALSE(tokens->account.id.empty());
    for (const auto& id : {first, second}) {
        const Json row = task_row(id);
        EXPECT_EQ(row["job_account_id"], tokens->account.id);
        EXPECT_EQ(row["job_account_email"], kDirector);
    }
}

TEST_F(JobAccount, AJobOfAnotherAccountWaitsForThatAccountsRetry) {
    struct Case {
        const char* name;
        bool with_account;   // how the other account's pair is stored
        bool through_login;  // signed out and in through the commands, polls meeting the sign-out
        bool at_restart;     // else met by a poll of the running job
    } cases[] = {
        {"a poll, the other account's pair knowing it", true, false, false},
        {"a poll, the other account's pair not knowing it", false, false, false},
        {"a poll, signed out and in as the other account", false, true, false},
        {"the ask at a restart, signed out and in as the other account", false, true, true},
        {"the ask at a restart, the other account's pair not knowing it", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
        sign_in(kDirector, true);
        const int64_t director_before = credits_of(kDirector), other_before = credits_of(kOther);
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        EXPECT_EQ(task_row(id)["job_account_email"], kDirector);

        if (c.at_restart) {
            states.queue->stop();
            restart();
        }
        if (c.through_login) {
            ok("auth_logout");
            if (!c.at_restart) {
                // Polls meet the sign-out (several delays of the fixture's at most 200 ms): the job
                // outlives it and waits for the next sign-in.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                EXPECT_EQ(task_row(id)["status"], "polling") << "a sign-out does not end the job";
            }
            ok("auth_login", {{"email", kOther}, {"password", "other-pass"}});
        } else {
            sign_in(kOther, c.with_account);
        }
        if (c.at_restart) states.queue->recover();
        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_EQ(failed["error_code"], "E_OTHER_ACCOUNT");
        const std::string message = failed["error_msg"];
        EXPECT_NE(message.find(kDirector), std::string::npos) << message;
        EXPECT_NE(message.find("不会再次扣费"), std::string::npos) << message;
        EXPECT_EQ(failed["provider_task_id"], job) << "the job stays with the task";
        EXPECT_EQ(failed["job_account_email"], kDirector);

        EXPECT_EQ(fails("task_retry", {{"id", id}}), Json({{"code", "E_OTHER_ACCOUNT"}, {"detail", message}}));
        EXPECT_EQ(task_row(id), failed) << "a refused retry changes nothing";

        sign_in(kDirector, false);
        const Json row = retry_kept_job(id, job);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(row["provider_task_id"], job);
        EXPECT_EQ(job_posts(id), 1) << "nothing posted under the other account";
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(director_before - credits_of(kDirector), 200);
        EXPECT_EQ(credits_of(kOther), other_before);
    }
}

// A post held on its way while the director signs out and in as another account meets the end of
// its sign-in there: it is never sent again under the new account. The task fails saying nothing
// was posted, and back on the first account its retry posts the job once.
TEST_F(JobAccount, APostIsNeverSentAgainUnderAnotherSignIn) {
    cloud.post_control("/__dev/jobs/config", {{"timing", "instant"}});
    for (const std::string kind : {"video", "image"}) {
        SCOPED_TRACE(kind);
        const bool video = kind == "video";
        ok("auth_login", {{"email", kDirector}, {"password", "secret-pass"}});
        const int64_t director_before = credits_of(kDirector), other_before = credits_of(kOther);
        hold({{"method", "POST"}, {"path", "/api/v1/ai/jobs"}});
        const std::string id = start_task(kind, video ? video_request() : image_request());
        ASSERT_TRUE(held());
        ok("auth_logout");
        ok("auth_login", {{"email", kOther}, {"password", "other-pass"}});
        release();

        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_NE(failed["error_msg"].get<std::string>().find("没有提交，也没有扣费"), std::string::npos)
            << failed["error_msg"];
        EXPECT_TRUE(failed["provider_task_id"].is_null());
        EXPECT_EQ(jobs_made(cloud, id), 0);
        EXPECT_EQ(credits_of(kOther), other_before) << "nothing charged under the other account";

        ok("auth_logout");
        ok("auth_login", {{"email", kDirector}, {"password", "secret-pass"}});
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(row["job_account_email"], kDirector);
        EXPECT_EQ(jobs_made(cloud, id), 1);
        EXPECT_EQ(takes(id), video ? 1 : 2);
        EXPECT_EQ(director_before - credits_of(kDirector), video ? 200 : 20);
        EXPECT_EQ(credits_of(kOther), other_before);
        ok("auth_logout");
    }
}

// A job kept by an earlier build, which kept no sign-in with it, takes the sign-in on record when
// this build first meets it: an account switch afterwards names the job's account, never judges the
// job gone nor posts it anew under the other account.
TEST_F(JobAccount, AJobKeptByAnEarlierBuildStaysWithThePairOnRecord) {
    struct Case {
        const char* name;
        bool pair_knows_account;
        const char* status;  // as the earlier build left the row
    } cases[] = {
        {"a polling row, the pair knowing its account", true, "polling"},
        {"a failed row, the pair knowing its account", true, "failed"},
        {"a failed row, the pair not knowing its account", false, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sign_in(kDirector, c.pair_knows_account);
        const int64_t director_before = credits_of(kDirector), other_before = credits_of(kOther);
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        states.queue->stop();
        as_kept_by_an_earlier_build(id, c.status);
        restart();
        states.queue->recover();
        const Json owned = task_row(id);
        EXPECT_EQ(owned["job_account_email"], kDirector);
        EXPECT_EQ(owned["job_service"], cloud.base_url());

        sign_in(kOther, true);
        if (std::string(c.status) == "polling") {
            const Json failed = wait_status(id);
            ASSERT_EQ(failed["status"], "failed") << failed.dump();
            EXPECT_EQ(failed["error_code"], "E_OTHER_ACCOUNT");
        } else {
            EXPECT_EQ(fails("task_retry", {{"id", id}})["code"], "E_OTHER_ACCOUNT");
        }
        EXPECT_EQ(task_row(id)["provider_task_id"], job);
        EXPECT_EQ(jobs_made(cloud, id), 1) << "nothing posted under the other account";

        sign_in(kDirector, false);
        const Json row = retry_kept_job(id, job);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(jobs_made(cloud, id), 1);
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(director_before - credits_of(kDirector), 200);
        EXPECT_EQ(credits_of(kOther), other_before);
    }
}

}  // namespace velmora
