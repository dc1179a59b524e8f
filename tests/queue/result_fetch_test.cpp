// A result the service made and charged for is fetched again, never made again: downloads that
// fail for a passing reason are tried again at once, and a task that still failed to fetch or
// store its result is retried from its job. Only a result the service no longer serves is made
// anew by the retry, as its failure says.
#include "core/sha256.h"
#include "queue/task_queue.h"
#include "worker_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <fstream>

namespace velmora {

namespace {
class ResultFetch : public WorkerFixture {
protected:
    TaskRequest image_request() const {
        return WorkerFixture::image_request("portrait [[url:HTTP]]");  // results the worker downloads
    }
    // The digest of the video the task stored, and of the one the service made for the job.
    std::string stored_digest(const std::string& task) {
        const Json take = sql_row("SELECT file_path FROM take WHERE task_id = ?", task);
        return sha256_file(states.app->media_store->root() / take["file_path"].get<std::string>());
    }
    std::string made_digest(const std::string& job) {
        const Json jobs = cloud.get_control("/__dev/jobs");
        for (const auto& item : jobs["items"])
            if (item["id"].get<std::string>() == job) {
                const std::string url = item["result"]["video_url"];
                return sha256_file(cloud.data_dir() / "media" / url.substr(url.rfind('/') + 1));
            }
        return "no such job";
    }
    // A regular file in place of the results' folder (put aside meanwhile): nothing can be stored there.
    void block(const std::string& folder) {
        const auto path = states.app->media_store->root() / folder;
        std::filesystem::create_directories(path);
        std::filesystem::rename(path, path.string() + ".aside");
        std::ofstream(path) << "not a folder";
    }
    void unblock(const std::string& folder) {
        const auto path = states.app->media_store->root() / folder;
        std::filesystem::remove(path);
        std::filesystem::rename(path.string() + ".aside", path);
    }
};

struct Fault {
    const char* name;
    const char* kind;
    Json rule;            // injected before the task runs; null: none
    const char* blocked;  // a media folder made unwritable; nullptr: none
    const char* code;     // the first run's failure; nullptr: it succeeds
    int64_t first_takes;  // takes stored by the first run
};
}  // namespace

TEST_F(ResultFetch, AResultMadeIsFetchedAgainNeverMadeAgain) {
    const Fault faults[] = {
        {"video download dropped once", "video", {{"path", "/media/*"}, {"drop", true}}, nullptr, nullptr, 1},
        {"video download cut off half way once",
         "video",
         {{"path", "/media/*"}, {"cut_after", 20'000}},
         nullptr,
         nullptr,
         1},
        {"video download answered 502 once",
         "video",
         {{"path", "/media/*"}, {"status", 502}, {"raw", "bad gateway"}},
         nullptr,
         nullptr,
         1},
        {"video download always dropped",
         "video",
         {{"path", "/media/*"}, {"drop", true}, {"times", -1}},
         nullptr,
         "E_NETWORK",
         0},
        {"video folder unwritable", "video", nullptr, "p1/episodes/e1/shots/s1/takes", "E_IO", 0},
        {"second image always dropped",
         "image",
         {{"path", "/media/img_*_v1.*"}, {"drop", true}, {"times", -1}},
         nullptr,
         "E_NETWORK",
         1},
        {"image folder unwritable", "image", nullptr, "p1/assets/a1/gen", "E_IO", 0},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        const bool video = std::string(f.kind) == "video";
        if (!f.rule.is_null()) cloud.post_control("/__dev/inject", f.rule);
        if (f.blocked) block(f.blocked);
        const int64_t before = credits();
        const std::string id = start_task(f.kind, video ? video_request() : image_request());
        const Json first = wait_status(id);
        const int64_t charged = before - credits();
        EXPECT_GT(charged, 0);
        EXPECT_EQ(takes(id), f.first_takes);
        EXPECT_EQ(job_posts(id), 1);
        if (!f.code) {
            EXPECT_EQ(first["status"], "succeeded") << first.dump();
            if (video) EXPECT_EQ(stored_digest(id), made_digest(first["provider_task_id"].get<std::string>()));
            continue;
        }
        ASSERT_EQ(first["status"], "failed") << first.dump();
        EXPECT_EQ(first["error_code"], f.code);
        EXPECT_EQ(first["error_msg"].get<std::string>().rfind(video ? "视频已生成" : "图片已生成", 0), 0u)
            << first["error_msg"];
        EXPECT_FALSE(first["provider_task_id"].is_null());

        cloud.post_control("/__dev/inject/clear");
        if (f.blocked) unblock(f.blocked);
        const size_t events_before = event_statuses(id).size();
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json retried = wait_status(id);
        EXPECT_EQ(retried["status"], "succeeded") << retried.dump();
        EXPECT_EQ(retried["provider_task_id"], first["provider_task_id"]);
        EXPECT_EQ(job_posts(id), 1);
        EXPECT_EQ(before - credits(), charged);
        const auto events = event_statuses(id);
        EXPECT_EQ(std::vector<std::string>(events.begin() + events_before, events.end()),
                  (std::vector<std::string>{"polling", "succeeded"}));
        EXPECT_EQ(takes(id), video ? 1 : 2);
        if (video) EXPECT_EQ(stored_digest(id), made_digest(retried["provider_task_id"].get<std::string>()));
    }
}

// A retried task that the process left queued is taken up at the next start like the retry itself.
TEST_F(ResultFetch, ARetryLeftQueuedByARestartStillFetches) {
    block("p1/episodes/e1/shots/s1/takes");
    const std::string id = start_task("video", video_request());
    ASSERT_EQ(wait_status(id)["error_code"], "E_IO");
    unblock("p1/episodes/e1/shots/s1/takes");
    states.queue->stop();  // the retry is recorded, and the process ends before a worker takes it
    EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
    restart();
    states.queue->recover();
    EXPECT_EQ(wait_status(id)["status"], "succeeded");
    EXPECT_EQ(job_posts(id), 1);
    EXPECT_EQ(takes(id), 1);
}

// A task whose job the service did not make (it failed there, or the service no longer knows it)
// is retried by posting the job again.
TEST_F(ResultFetch, ARetryOfAJobNotMadePostsItAgain) {
    cloud.post_control("/__dev/jobs/outcomes",
                       {{"outcome", "failed"}, {"error_code", "E_CONTENT_BLOCKED"}, {"error_msg", "blocked"}});
    const std::string refused = start_task("video", video_request());
    ASSERT_EQ(wait_status(refused)["error_code"], "E_CONTENT_BLOCKED");

    const std::string unknown = "0190aaaa-0000-7000-8000-00000000f00d";
    {
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO gen_task(id,kind,target_type,target_id,provider,request,status,"
                             "provider_task_id,error_code,error_msg,created_at,updated_at) "
                             "VALUES(?,'video','shot',?,'jimeng',?,'failed','job_9999','E_IO','x',1,1)");
        st.bind(1, unknown);
        st.bind(2, shot);
        st.bind(3, video_request().to_text());
        st.exec();
    }

    for (const auto& [id, posts] : {std::pair{refused, 1}, std::pair{unknown, 0}}) {
        const Json before = task_row(id);
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_NE(row["provider_task_id"], before["provider_task_id"]);
        EXPECT_EQ(job_posts(id), posts + 1);
        EXPECT_EQ(takes(id), 1);
    }
}

// A result the service refuses for good (or at an address no request can fetch, or a job id no
// request can name) fails the task with a message that says the retry makes it anew; the retry
// then posts a new job at the usual cost.
TEST_F(ResultFetch, AResultGoneForGoodIsMadeAnewByTheRetry) {
    const std::string kVideoAnew = "重试会作为新任务重新生成这段视频，按正常价格扣费。";
    const std::string kImagesAnew = "重试会作为新任务重新生成这些图片，按正常价格扣费。";
    struct Case {
        const char* name;
        const char* kind;
        Json outcome;         // scripted for the first job; null: none
        Json rule;            // injected before the task runs; null: none
        const char* job_id;   // a job id the task kept from before; nullptr: the task posts its job
        const char* code;     // the first run's failure
        std::string message;  // found in the first run's message
        int64_t first_takes;  // takes stored by the first run (they stay)
        int64_t first_jobs;   // jobs posted by the first run
    } cases[] = {
        {"video answered 404", "video", {{"url_style", "404"}}, nullptr, nullptr, "E_NETWORK", kVideoAnew, 0, 1},
        {"video at a relative address",
         "video",
         {{"url_style", "relative"}},
         nullptr,
         nullptr,
         "E_NETWORK",
         kVideoAnew,
         0,
         1},
        {"video answered 403",
         "video",
         nullptr,
         {{"path", "/media/*"}, {"status", 403}, {"raw", "expired"}, {"times", -1}},
         nullptr,
         "E_NETWORK",
         kVideoAnew,
         0,
         1},
        {"second image answered 410",
         "image",
         nullptr,
         {{"path", "/media/img_*_v1.*"}, {"status", 410}, {"raw", "gone"}, {"times", -1}},
         nullptr,
         "E_NETWORK",
         kImagesAnew,
         1,
         1},
        {"an empty job id", "video", nullptr, nullptr, "", "E_PARAM", kVideoAnew, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool video = std::string(c.kind) == "video";
        const TaskRequest request = video ? video_request() : image_request();
        if (!c.outcome.is_null()) cloud.post_control("/__dev/jobs/outcomes", c.outcome);
        if (!c.rule.is_null()) cloud.post_control("/__dev/inject", c.rule);
        std::string id;
        if (c.job_id) {  // left polling with its job id, as a restart finds it
            id = "0190aaaa-0000-7000-8000-0000000000e0";
            auto conn = states.app->pool->acquire();
            SQLite::Statement st(
                *conn,
                "INSERT INTO gen_task(id,kind,target_type,target_id,provider,request,status,"
                "provider_task_id,created_at,updated_at) VALUES(?,?,'shot',?,'jimeng',?,'polling',?,1,1)");
            st.bind(1, id);
            st.bind(2, c.kind);
            st.bind(3, shot);
            st.bind(4, request.to_text());
            st.bind(5, c.job_id);
            st.exec();
        }
        const int64_t before = credits();
        if (c.job_id) states.queue->spawn(id);
        else id = start_task(c.kind, request);
        const Json first = wait_status(id);
        ASSERT_EQ(first["status"], "failed") << first.dump();
        EXPECT_EQ(first["error_code"], c.code);
        EXPECT_NE(first["error_msg"].get<std::string>().find(c.message), std::string::npos) << first["error_msg"];
        EXPECT_TRUE(first["provider_task_id"].is_null()) << "the job is dropped";
        EXPECT_EQ(takes(id), c.first_takes);
        EXPECT_EQ(job_posts(id), c.first_jobs);
        const int64_t price = video ? 200 : 20;  // 2 s at 720p; two standard images
        EXPECT_EQ(before - credits(), c.first_jobs * price) << "a result made is charged, fetched or not";

        cloud.post_control("/__dev/inject/clear");
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json retried = wait_status(id);
        EXPECT_EQ(retried["status"], "succeeded") << retried.dump();
        EXPECT_EQ(job_posts(id), c.first_jobs + 1);
        // The new job's takes join those stored before, which stay.
        EXPECT_EQ(takes(id), c.first_takes + (video ? 1 : 2));
        EXPECT_EQ(before - credits(), (c.first_jobs + 1) * price) << "the new job is charged as usual";
    }
}

}  // namespace velmora
