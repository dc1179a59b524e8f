/*
 * Runs the task commands by name against gen_task rows written straight into the database, so a
 * task can start in a chosen status without a worker having brought it there. A test inserts rows,
 * runs a command, then compares its reply or error and reads the row back through task_list. Retry
 * puts a task back to queued, so the tests that retry stop the queue first; a running one could
 * move the row on before it is read. The sign-in test also changes the stored server address and
 * tokens, which it sets anew for each case.
 */
#include "db/ids.h"
#include "queue/task_queue.h"
#include "secure/tokens.h"
#include "support/app_fixture.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
class TaskCommands : public AppFixture {
protected:
    // The provider job id and the error fields are bound for "failed" alone. SQLite reads an
    // unbound parameter as NULL, and the tests count on that: a succeeded row lists these members
    // as null, and a canceled row has no job id to keep. The default updated_at of 1 makes a later
    // write to the row easy to notice.
    void insert(const std::string& id, const std::string& status, int64_t created_at, int64_t updated_at = 1) {
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO gen_task(id,kind,target_type,target_id,request,status,created_at,"
                             "updated_at,provider_task_id,error_code,error_msg) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
        st.bind(1, id);
        st.bind(2, "video");
        st.bind(3, "shot");
        st.bind(4, "s");
        st.bind(5, "not a request");  // never reaches a worker in these tests: no queue runs them
        st.bind(6, status);
        st.bind(7, created_at);
        st.bind(8, updated_at);
        if (status == "failed") {
            st.bind(9, "job_1");
            st.bind(10, "E_QUOTA");
            st.bind(11, "quota");
        }
        st.exec();
    }
    // The limit of -1 lifts the default page of 100, so a row is found however many others exist.
    // The match is returned as a copy, which outlives the list; an unknown id gives null.
    Json row(const std::string& id) {
        for (const auto& t : ok("task_list", {{"limit", -1}}))
            if (t["id"] == id) return t;
        return nullptr;
    }
};
TEST_F(TaskCommands, ListPagesNewestFirst) {
    EXPECT_EQ(ok("task_list"), Json::array());
    // Both id and created_at rise with i, from t1000 at 1000 to t1104 at 1104, so the newest task
    // is t1104. With 105 rows the default page holds 100, and offset 100 leaves 5.
    for (int i = 0; i < 105; ++i) insert("t" + std::to_string(1000 + i), "succeeded", 1000 + i);
    auto first = ok("task_list");
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first[0]["id"], "t1104");
    EXPECT_EQ(ok("task_list", {{"offset", 100}}).size(), 5u);
    EXPECT_EQ(ok("task_list", {{"limit", -1}}).size(), 105u);
    EXPECT_EQ(ok("task_count"), 105);
    // The raw text is searched because the order of the members and the nulls written out are part
    // of what is checked.
    const std::string members = dispatcher->run("task_list", Json::object()).body;
    EXPECT_EQ(members.find("\"id\""), 2u);  // [{"id":...
    EXPECT_NE(
        members.find(
            R"("provider_task_id":null,"status":"succeeded","error_code":null,"error_msg":null,"cost_credits":null,"billing_mode":null)"),
        std::string::npos)
        << members;
    // The closing brace in the pattern holds passing_since to being the last member.
    EXPECT_NE(
        members.find(
            R"("updated_at":1,"job_account_email":null,"job_service":null,"passing_answer":null,"passing_since":null})"),
        std::string::npos)
        << members;
    // A fractional limit is refused rather than rounded, with a plain message instead of an object
    // of code and detail.
    EXPECT_EQ(rejected("task_list", {{"limit", 20.5}}),
              "invalid args `limit` for command `task_list`: invalid type: floating point `20.5`, expected i64");
}

TEST_F(TaskCommands, CancelAndRetryFollowTheStatusRules) {
    struct Case {
        const char* status;
        bool cancelable, retryable;
    } cases[] = {{"queued", true, false},     {"submitted", true, false}, {"polling", true, false},
                 {"succeeded", false, false}, {"failed", false, true},    {"canceled", false, true}};
    states.queue->stop();  // retried tasks must stay queued for inspection
    for (const auto& c : cases) {
        const std::string id = std::string("c-") + c.status;
        insert(id, c.status, 1);
        if (c.cancelable) {
            EXPECT_TRUE(ok("task_cancel", {{"id", id}}).is_null());
            EXPECT_EQ(row(id)["status"], "canceled");
        } else {
            EXPECT_EQ(fails("task_cancel", {{"id", id}}),
                      Json::parse(R"({"code":"E_TASK_STATE","detail":"task not cancelable"})"));
            // Still the 1 that insert wrote: a refused cancel does not touch the row's time.
            EXPECT_EQ(row(id)["updated_at"], 1) << c.status;
        }
    }
    // The retry pass inserts rows of its own under "r-" ids, because the pass above has already
    // turned the cancelable "c-" rows into canceled ones.
    for (const auto& c : cases) {
        const std::string id = std::string("r-") + c.status;
        insert(id, c.status, 1);
        if (c.retryable) {
            EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
            auto r = row(id);
            EXPECT_EQ(r["status"], "queued");
            // The job id stays: the worker asks the service whether that job's result was made.
            EXPECT_EQ(r["provider_task_id"], std::string(c.status) == "failed" ? Json("job_1") : Json());
            EXPECT_TRUE(r["error_code"].is_null());
            // The first retry left the row queued, which is not a retryable status, so a second
            // one is refused.
            EXPECT_EQ(fails("task_retry", {{"id", id}})["detail"], "task not retryable");
        } else {
            EXPECT_EQ(fails("task_retry", {{"id", id}}),
                      Json::parse(R"({"code":"E_TASK_STATE","detail":"task not retryable"})"));
        }
    }
    // An unknown id gets the same code as a task in the wrong status.
    EXPECT_EQ(fails("task_cancel", {{"id", "nope"}})["code"], "E_TASK_STATE");
}

// A kept job can only be asked by the sign-in that posted it: while another service is set, or
// another known account (or any account of another service) is signed in, the retry is refused,
// names the job's address and account, and changes nothing; signed out at the job's service, or
// under an account not known yet, the worker's own asking decides.
TEST_F(TaskCommands, RetryOfAnotherSignInsJobWaitsForThatSignIn) {
    const std::string job_service = "http://a.test/api", other_service = "http://b.test/api";
    struct Case {
        const char* name;
        std::string set_service;                  // "server_base_url"
        // Holds the service first, then the account's id and e-mail. Without an id the e-mail
        // decides, ignoring case; an empty service does not by itself cause a refusal.
        std::optional<SignInIdentity> signed_in;  // none: signed out
        bool refused;
    } cases[] = {
        {"another account", job_service, SignInIdentity{"", {"usr_2", "b@example.com"}}, true},
        {"another account known by e-mail only", job_service, SignInIdentity{"", {"", "B@example.com"}}, true},
        {"the same account", job_service, SignInIdentity{"", {"usr_1", "a@example.com"}}, false},
        {"the same account known by e-mail only", job_service, SignInIdentity{"", {"", "A@Example.com"}}, false},
        {"an account not known yet", job_service, SignInIdentity{}, false},
        {"signed out", job_service, std::nullopt, false},
        {"the job's service written otherwise, its account there", "HTTP://A.TEST/api/",
         SignInIdentity{job_service, {"usr_1", "a@example.com"}}, false},
        {"another service set, the same user id signed in there", other_service,
         SignInIdentity{other_service, {"usr_1", "a@example.com"}}, true},
        {"another service set, the same e-mail under another id there", other_service,
         SignInIdentity{other_service, {"usr_9", "a@example.com"}}, true},
        {"another service set, signed out", other_service, std::nullopt, true},
        {"the job's service set, the same user id of another service signed in", job_service,
         SignInIdentity{other_service, {"usr_1", "a@example.com"}}, true},
    };
    states.queue->stop();  // retried tasks must stay queued for inspection
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("a-") + c.name;
        insert(id, "failed", 1);
        {
            // The block ends the statement and lets go of the connection before the commands below
            // run.
            auto conn = states.app->pool->acquire();
            SQLite::Statement st(*conn,
                                 "UPDATE gen_task SET job_service=?, job_account_id='usr_1', "
                                 "job_account_email='a@example.com' WHERE id=?");
            st.bind(1, job_service);
            st.bind(2, id);
            st.exec();
        }
        // The setting and the tokens outlast a round, so both are replaced in every case;
        // otherwise a signed-out case would still hold the sign-in of the case before it.
        ok("settings_set", {{"key", "server_base_url"}, {"value", c.set_service}});
        if (c.signed_in) secure::save_tokens({"access", "refresh", c.signed_in->service, c.signed_in->account});
        else secure::clear_tokens();
        // Taken after the setting and sign-in have changed, so a difference found below can come
        // only from the retry.
        const Json before = row(id);
        if (c.refused) {
            const Json error = fails("task_retry", {{"id", id}});
            EXPECT_EQ(error["code"], "E_OTHER_ACCOUNT");
            const std::string detail = error["detail"];
            EXPECT_NE(detail.find("a@example.com"), std::string::npos) << detail;
            EXPECT_NE(detail.find(job_service), std::string::npos) << detail;
            EXPECT_EQ(row(id), before);
        } else {
            EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
            EXPECT_EQ(row(id)["status"], "queued");
        }
    }
}

TEST_F(TaskCommands, StatsCountByStatus) {
    const int64_t now = db::now_ms();
    insert("a", "queued", 1);
    insert("b", "polling", 2);
    insert("c", "failed", 3);
    insert("d", "succeeded", 4, now);
    // Three days back lies outside today at whatever hour the test runs. Of the two succeeded rows
    // only "d" is therefore counted in today_succeeded, though both were created long ago, so
    // updated_at decides. Queued and polling together make the 2 active, and the total of 5 still
    // includes "e".
    insert("e", "succeeded", 5, now - 3 * 86400000LL);
    EXPECT_EQ(dispatcher->run("task_stats", Json::object()).body,
              R"({"active":2,"today_succeeded":1,"failed":1,"total":5})");
    EXPECT_EQ(ok("task_count"), ok("task_stats")["total"]);
}

}  // namespace

}  // namespace velmora
