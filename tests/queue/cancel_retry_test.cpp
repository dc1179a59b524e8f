// A cancel and a retry that land while a run is still on its way (in its post or its download)
// neither lose the job the service made nor leave the retry without a run: the job is paid for
// once, and every accepted retry ends with a take.
#include "queue/task_queue.h"
#include "worker_fixture.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

class CancelRetry : public WorkerFixture {
protected:
    // Media reads of the stand-in so far: result downloads.
    int media_reads() {
        int reads = 0;
        for (const auto& entry : cloud.journal())
            if (entry.value("method", "") == "GET" && entry.value("path", "").rfind("/media/", 0) == 0) ++reads;
        return reads;
    }
    // 2 s at 720p, or two standard images.
    static int64_t price(bool video) { return video ? 200 : 20; }
};

// The service accepts and charges a job whose post was on its way when the task was cancelled:
// its id is kept on the cancelled task, and the retry takes that job up.
TEST_F(CancelRetry, AJobPostedAsTheTaskWasCancelledIsTakenUpByTheRetry) {
    struct Case {
        const char* name;
        const char* kind;
        bool retry_while_held;  // else once the cancelled run has ended
    } cases[] = {
        {"video, retried after the post", "video", false},
        {"video, retried during the post", "video", true},
        {"image set, retried after the post", "image", false},
        {"image set, retried during the post", "image", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool video = std::string(c.kind) == "video";
        const int64_t before = credits();
        hold({{"method", "POST"}, {"path", "/v1/ai/jobs"}});
        const std::string id = start_task(c.kind, video ? video_request() : image_request());
        ASSERT_TRUE(held());
        EXPECT_TRUE(ok("task_cancel", {{"id", id}}).is_null());
        if (c.retry_while_held) EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        release();
        if (!c.retry_while_held) {
            states.queue->drain();
            const Json cancelled = task_row(id);
            EXPECT_EQ(cancelled["status"], "canceled");
            EXPECT_FALSE(cancelled["provider_task_id"].is_null()) << "the job the service accepted is kept";
            EXPECT_EQ(cancelled["job_account_email"], "director@example.com");
            EXPECT_EQ(takes(id), 0);
            EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        }
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(job_posts(id), 1);
        EXPECT_EQ(takes(id), video ? 1 : 2);
        EXPECT_EQ(before - credits(), price(video));
    }
}

// A run that fails after the task was cancelled and retried meanwhile leaves the retry's "queued"
// as it is: the retry runs.
TEST_F(CancelRetry, ARunFailingAfterACancelAndRetryLeavesTheRetryToRun) {
    struct Case {
        const char* name;
        Json rule;    // held, then answered with a refusal
        int jobs;     // jobs made in all: a result refused for good is made anew
        int charges;  // jobs charged
    } cases[] = {
        {"the post refused 400",
         {{"method", "POST"},
          {"path", "/v1/ai/jobs"},
          {"status", 400},
          {"body", {{"code", "E_PARAM"}, {"message", "bad request"}}}},
         2,
         1},
        {"the download refused 404", {{"path", "/media/*"}, {"status", 404}, {"raw", "not found"}}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = credits();
        hold(c.rule);
        const std::string id = start_task("video", video_request());
        ASSERT_TRUE(held());
        EXPECT_TRUE(ok("task_cancel", {{"id", id}}).is_null());
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        release();
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(takes(id), 1);
        EXPECT_EQ(job_posts(id), c.jobs);
        EXPECT_EQ(before - credits(), c.charges * price(true));
        const auto events = event_statuses(id);
        EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 0) << "the retry's run decides";
    }
}

// A cancel that landed after the result was stored, before the task was marked done, leaves a
// cancelled task with its take; the retry ends with that one take and fetches nothing again.
TEST_F(CancelRetry, ARetryAfterACancelThatCameAsTheResultWasStoredKeepsItsTake) {
    for (const char* kind : {"video", "image"}) {
        SCOPED_TRACE(kind);
        const bool video = std::string(kind) == "video";
        const int64_t before = credits();
        const std::string id = start_task(kind, video ? video_request() : image_request("portrait [[url:HTTP]]"));
        ASSERT_EQ(wait_status(id)["status"], "succeeded");
        {  // as the cancel leaves it: its status write was the last
            auto conn = states.app->pool->acquire();
            SQLite::Statement st(*conn, "UPDATE gen_task SET status='canceled' WHERE id=?");
            st.bind(1, id);
            st.exec();
        }
        const int reads = media_reads();
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        EXPECT_EQ(takes(id), video ? 1 : 2);
        EXPECT_EQ(media_reads(), reads) << "nothing downloaded again";
        EXPECT_EQ(job_posts(id), 1);
        EXPECT_EQ(before - credits(), price(video));
    }
}

// A retry that found its job gone posted it anew; resumed after a restart, that new job stores all
// of its own results, whatever the first job stored.
TEST_F(CancelRetry, ANewJobResumedAfterARestartStoresAllItsOwnResults) {
    for (const char* kind : {"video", "image"}) {
        SCOPED_TRACE(kind);
        const bool video = std::string(kind) == "video";
        cloud.post_control("/__dev/jobs/config", {{"timing", "instant"}});
        const std::string id = start_task(kind, video ? video_request() : image_request("portrait [[url:HTTP]]"));
        ASSERT_EQ(wait_status(id)["status"], "succeeded");
        const std::string first_job = task_row(id)["provider_task_id"];
        {  // a cancel that came as the results were stored
            auto conn = states.app->pool->acquire();
            SQLite::Statement st(*conn, "UPDATE gen_task SET status='canceled' WHERE id=?");
            st.bind(1, id);
            st.exec();
        }
        cloud.post_control("/__dev/inject", {{"method", "GET"},
                                             {"path", "/api/v1/ai/jobs/" + first_job},
                                             {"status", 410},
                                             {"body", {{"code", "E_JOB_EXPIRED"}, {"message", "job expired"}}},
                                             {"times", -1}});
        cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        ASSERT_TRUE(wait_until([&] {
            const Json row = task_row(id);
            return row["status"] == "polling" && row["provider_task_id"].is_string() &&
                   row["provider_task_id"] != first_job;
        }));
        const std::string second_job = task_row(id)["provider_task_id"];
        states.queue->stop();  // the process ends while the new job runs
        restart();
        cloud.post_control("/__dev/inject/clear");
        cloud.post_control("/__dev/jobs/complete", {{"id", second_job}});
        states.queue->recover();

        const Json row = wait_status(id);
        EXPECT_EQ(row["status"], "succeeded") << row.dump();
        const int64_t per_job = video ? 1 : 2;
        EXPECT_EQ(sql_row("SELECT COUNT(*) AS n FROM take WHERE provider_task_id = ?", second_job)["n"], per_job);
        EXPECT_EQ(takes(id), 2 * per_job) << "the first job's results stay";
        EXPECT_EQ(job_posts(id), 2);
    }
}

}  // namespace velmora
