/*
 * Runs the application as a child process twice over one data directory and one DevcloudProcess,
 * and checks that the job posted by the first process is finished by the second. Tokens, server
 * address and task row are written before either process starts, since the test has no other way
 * to hand them work. After that it watches through the shared database file and steers the job
 * through the service's control addresses. The service outlives both processes, so its journal
 * shows what the two of them posted together.
 */
#include "db/migrations.h"
#include "queue/task_request.h"
#include "secure/tokens.h"
#include "services/settings.h"
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/temp_dir.h"
#include "support/test_limit.h"

#include <SQLiteCpp/Statement.h>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace velmora {

namespace {
std::string status_of(db::Pool& pool, const std::string& id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, "SELECT status FROM gen_task WHERE id = ?");
    st.bind(1, id);
    return st.executeStep() ? st.getColumn(0).getString() : "";
}

// Looks every 100 ms until kTestLimit, so a status that passes between two looks can be missed.
// The two awaited here last: "polling" holds while the job is unfinished, and "succeeded" is
// final. A missing row reads as "" and just keeps the wait going.
bool wait_for(db::Pool& pool, const std::string& id, const std::string& status) {
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (status_of(pool, id) == status) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
}  // namespace

// The application is killed while its video task polls; at the next start the task resumes
// from its stored job id and succeeds without posting the job again.
TEST(Recovery, KilledWhilePollingResumesWithoutASecondPost) {
    TempDir data;
    test_support::DevcloudProcess cloud;
    // With manual timing the job stays unfinished until it is completed below, which leaves the
    // task in polling for the kill.
    cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
    auto user = cloud.post_control(
        "/__dev/users",
        {{"email", "k@example.com"}, {"password", "secret-pass"}, {"credits", 100000}, {"tokens", true}});
    secure::configure(data.path());
    secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});

    TaskRequest req;
    req.prompt = "a long take";
    req.duration_s = 2;
    req.project_id = "p1";
    req.episode_id = "e1";
    req.shot_id = "s1";
    const std::string id = "0190aaaa-0000-7000-8000-000000000001";
    {
        auto pool = db::init((data / "velmora.db").string());
        settings::set(*pool, "server_base_url", cloud.base_url());
        auto conn = pool->acquire();
        (*conn).exec(R"(
          INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('p1','P','p1',1,1);
          INSERT INTO episode(id,project_id,no) VALUES('e1','p1',1);
          INSERT INTO shot(id,episode_id,scene_no,shot_no,order_key) VALUES('s1','e1',1,1,'000001');
        )");
        // No status is given, so the column's default applies. Nothing in the test starts the task
        // either: the application has to find the row when it starts.
        SQLite::Statement st(*conn,
                             "INSERT INTO gen_task(id,kind,target_type,target_id,request,created_at,updated_at) "
                             "VALUES(?,'video','shot','s1',?,1,1)");
        st.bind(1, id);
        st.bind(2, req.to_text());
        st.exec();
    }
    auto pool = db::Pool::open((data / "velmora.db").string());
    const std::vector<std::string> serve = {VELMORA_BIN, "serve", "--port", "0"};
    const std::vector<std::string> env = {"VELMORA_DATA_DIR=" + data.path().string()};
    {
        ChildProcess first(serve, env);
        ASSERT_FALSE(first.first_line().empty());
        ASSERT_TRUE(wait_for(*pool, id, "polling")) << status_of(*pool, id);
        // SIGKILL can't be caught, so no shutdown code runs and the second process finds just what
        // was already stored. The wait ensures that the first is gone before the second opens the
        // same database.
        first.kill(SIGKILL);
        first.wait();
    }
    std::string job;
    {
        auto conn = pool->acquire();
        SQLite::Statement st(*conn, "SELECT provider_task_id FROM gen_task WHERE id = ?");
        st.bind(1, id);
        ASSERT_TRUE(st.executeStep());
        job = st.getColumn(0).getString();
    }
    // Completed between the two runs, so the success can only be recorded by the second process.
    cloud.post_control("/__dev/jobs/complete", {{"id", job}});

    ChildProcess second(serve, env);
    ASSERT_FALSE(second.first_line().empty());
    EXPECT_TRUE(wait_for(*pool, id, "succeeded")) << status_of(*pool, id);

    // Counts over both runs: the first post makes 1, and a repeated post after the restart would
    // make 2.
    int posts = 0;
    for (const auto& entry : cloud.journal())
        if (entry.value("method", "") == "POST" && entry["body"].is_object() &&
            entry["body"].value("client_task_id", "") == id)
            ++posts;
    EXPECT_EQ(posts, 1);
    auto conn = pool->acquire();
    SQLite::Statement takes(*conn, "SELECT count(*) FROM take WHERE task_id = ?");
    takes.bind(1, id);
    takes.executeStep();
    EXPECT_EQ(takes.getColumn(0).getInt(), 1);
}

}  // namespace velmora
