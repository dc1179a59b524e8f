/*
 * Runs video and image tasks through the queue against a scripted cloud service and checks what a
 * run leaves behind: the task row, its status events, the stored takes and the posts the service
 * received. A test scripts the service first, then starts a task, waits for its row to reach a
 * status and reads the database. The script has to be in place before the start, because the
 * worker runs on its own and may post at once. Cancelling and resuming are driven by hand, with
 * the job held open at the service until the test completes it.
 */
#include "core/sha256.h"
#include "db/ids.h"
#include "queue/task_queue.h"
#include "secure/tokens.h"
#include "worker_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <thread>
#include <vips/vips8>

namespace velmora {

namespace {
using Journal = Json;

// Returns ffprobe's bare values, as `p=0` drops the section name. Callers search the text instead
// of comparing it, so a trailing newline does no harm and empty output fails their check.
std::string probe(const std::filesystem::path& file, const char* entries) {
    auto r = test_support::run_command(
        {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", file.string()});
    return r.output;
}
}  // namespace

TEST_F(WorkerFixture, VideoJobBecomesTheShotsSelectedTake) {
    const std::string id = start_task("video", video_request());
    auto row = wait_status(id);
    ASSERT_EQ(row["status"], "succeeded") << row.dump();
    // The whole list is compared, so a repeated, missing or reordered status fails too.
    EXPECT_EQ(event_statuses(id), (std::vector<std::string>{"submitted", "polling", "succeeded"}));
    EXPECT_FALSE(row["provider_task_id"].is_null());

    auto take = sql_row("SELECT * FROM take WHERE task_id = ?", id);
    ASSERT_FALSE(take.is_null());
    EXPECT_EQ(take["shot_id"], shot);
    EXPECT_EQ(take["duration_s"], 2.0);
    EXPECT_TRUE(take["thumb_path"].is_null());
    const std::string path = take["file_path"];
    // `rfind` with position 0 can match only at the start, so a result of 0 means "begins with".
    // The stored path is relative and is joined to the media root below.
    EXPECT_EQ(path.rfind("p1/episodes/e1/shots/s1/takes/", 0), 0u) << path;
    const auto file = states.app->media_store->root() / path;
    // Hashed again from the file on disk, so the recorded digest must describe the bytes that were
    // kept.
    EXPECT_EQ(take["sha256"], sha256_file(file));
    EXPECT_NE(probe(file, "stream=codec_name").find("h264"), std::string::npos);
    EXPECT_EQ(sql_row("SELECT selected_take_id FROM shot WHERE id = ?", shot)["selected_take_id"], take["id"]);
    EXPECT_EQ(job_posts(id), 1);

    // The job body carries the snapshot and the settings' resolution.
    for (const auto& entry : cloud.journal())
        if (entry.value("method", "") == "POST" && entry["body"].is_object() &&
            entry["body"].value("client_task_id", "") == id) {
            const auto& body = entry["body"];
            EXPECT_EQ(body["resolution"], "720p");
            EXPECT_EQ(body["ratio"], "16:9");
            EXPECT_EQ(body["kind"], "video");
            EXPECT_EQ(body["ref_images"], Json::array());
            // Pins the number of fields, so one added to or dropped from the body fails here even
            // if it is not checked by name.
            EXPECT_EQ(body.size(), 11u);
        }
}

// With "http" the take keeps the URL itself; with "HTTP" a file is stored whose extension follows
// the image format, so "jpeg" ends in ".jpg".
TEST_F(WorkerFixture, ImageJobsStoreUrlsOrFilesByTheirRealFormat) {
    struct Case {
        const char* url_style;
        const char* format;
        const char* ext;  // "" when the URL itself is kept
        bool thumbnail;
    } cases[] = {
        {"http", "jpeg", "", true},
        {"HTTP", "jpeg", ".jpg", true},
        {"HTTP", "png", ".png", true},
        {"HTTP", "webp", ".webp", true},
    };
    for (const auto& c : cases) {
        cloud.post_control("/__dev/jobs/outcomes", {{"url_style", c.url_style}, {"image_format", c.format}});
        TaskRequest req;
        req.prompt = "portrait";
        // One task asking for two images must leave two take rows, counted at the end of each
        // case.
        req.n = 2;
        req.project_id = project;
        req.asset_id = asset;
        const std::string id = start_task("image", req);
        const auto row = wait_status(id);
        ASSERT_EQ(row["status"], "succeeded") << c.url_style << c.format << row.dump();
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn, "SELECT file_path, thumb_path, shot_id FROM take WHERE task_id = ?");
        st.bind(1, id);
        // Counted because the checks sit inside the loop: with no rows they would all be skipped
        // and the case would pass.
        int takes = 0;
        while (st.executeStep()) {
            ++takes;
            const std::string file = st.getColumn(0).getString();
            // The task targets an asset, so its takes belong to no shot.
            EXPECT_TRUE(st.getColumn(2).isNull());
            // An empty `ext` starts with the terminating zero. Both columns then hold the same
            // URL, and there is no file to open.
            if (!*c.ext) {
                EXPECT_EQ(file.rfind("http", 0), 0u);
                EXPECT_EQ(st.getColumn(1).getString(), file);
                continue;
            }
            EXPECT_EQ(file.rfind("p1/assets/a1/gen/", 0), 0u) << file;
            // Compares the tail: for ".webp" the last 5 characters. The path must be at least as
            // long as the extension, since the subtraction is unsigned.
            EXPECT_EQ(file.substr(file.size() - std::string(c.ext).size()), c.ext) << file;
            EXPECT_FALSE(st.getColumn(1).isNull()) << c.format;
            auto thumb =
                vips::VImage::new_from_file((states.app->media_store->root() / st.getColumn(1).getString()).c_str());
            // The longer side is measured, so portrait and landscape images both pass.
            EXPECT_EQ(std::max(thumb.width(), thumb.height()), 512);
        }
        EXPECT_EQ(takes, 2) << c.url_style << c.format;
    }
}

TEST_F(WorkerFixture, FailuresEndWithTheirCodes) {
    struct Case {
        const char* name;
        Json outcome;  // scripted for the next job post
        Json inject;   // or a fault on the next matching request
        const char* code;
        // An empty string is a real expectation: "unknown job code" must end with an empty
        // message.
        const char* detail;  // nullptr: not checked
    } cases[] = {
        {"kept job code",
         {{"outcome", "failed"}, {"error_code", "E_CONTENT_BLOCKED"}, {"error_msg", "blocked"}},
         nullptr,
         "E_CONTENT_BLOCKED",
         "blocked"},
        {"unknown job code", {{"outcome", "failed"}, {"error_code", "E_WHATEVER"}}, nullptr, "E_PROVIDER", ""},
        {"cancelled at the service", {{"outcome", "canceled"}}, nullptr, "E_PROVIDER", nullptr},
        {"402 at post",
         {{"outcome", "http_error"},
          {"status", 402},
          {"body", {{"code", "E_INSUFFICIENT_CREDITS"}, {"message", "poor"}}}},
         nullptr,
         "E_INSUFFICIENT_CREDITS",
         "poor"},
        {"no id",
         {{"outcome", "no_id"}},
         nullptr,
         "E_SERVER",
         "服务可能已收到这个生成任务并会为它扣费，只是回答没有送到。重试会再次提交，可能再次扣费。原因：no job id in "
         "response"},
        {"no video url", {{"outcome", "no_video_url"}}, nullptr, "E_SERVER", "no video url"},
        {"video 404",
         {{"url_style", "404"}},
         nullptr,
         "E_NETWORK",
         "视频已生成并已扣费，但服务端已不再提供这段视频的文件。重试会作为新任务重新生成这段视频，按正常价格扣费。原因"
         "："
         "download failed"},
        {"dropped post",
         nullptr,
         {{"method", "POST"}, {"path", "/api/v1/ai/jobs"}, {"drop", true}},
         "E_NETWORK",
         nullptr},
    };
    for (const auto& c : cases) {
        // A case sets an outcome or a fault, and the null one sends nothing. Each is meant for a
        // single request, so the next case starts with its own script.
        if (!c.outcome.is_null()) cloud.post_control("/__dev/jobs/outcomes", c.outcome);
        if (!c.inject.is_null()) cloud.post_control("/__dev/inject", c.inject);
        const std::string id = start_task("video", video_request());
        auto row = wait_status(id);
        EXPECT_EQ(row["status"], "failed") << c.name;
        EXPECT_EQ(row["error_code"], c.code) << c.name << " " << row.dump();
        if (c.detail) EXPECT_EQ(row["error_msg"], c.detail) << c.name;
        // Holds for "video 404" as well, where the job itself finished but its file could not be
        // fetched.
        EXPECT_TRUE(sql_row("SELECT id FROM take WHERE task_id = ?", id).is_null()) << c.name;
        // Only the last status is compared, because the failures strike at different stages of a
        // run.
        EXPECT_EQ(event_statuses(id).back(), "failed") << c.name;
    }
}

// Both tasks end before a job exists: one because its stored prompt is a number, the other because
// no one is signed in.
TEST_F(WorkerFixture, BadSnapshotAndSignedOut) {
    const std::string id = db::new_id();
    {
        // The row is written directly to get a malformed request into the table. The inner scope
        // lets go of the connection before the worker starts.
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO gen_task(id,kind,target_type,target_id,request,created_at,updated_at) "
                             "VALUES(?,'video','shot','s1','{\"prompt\":1}',1,1)");
        st.bind(1, id);
        st.exec();
    }
    states.queue->spawn(id);
    auto row = wait_status(id);
    EXPECT_EQ(row["error_code"], "E_PARAM");
    EXPECT_EQ(row["error_msg"], "bad request snapshot");

    // Comes after the snapshot case, since everything later in this test runs signed out.
    secure::clear_tokens();
    const std::string out = start_task("video", video_request());
    auto signed_out = wait_status(out);
    EXPECT_EQ(signed_out["error_code"], "E_NOT_LOGGED_IN");
    EXPECT_EQ(job_posts(out), 0);
}

TEST_F(WorkerFixture, CancelledWhileTheJobRunsStaysCancelled) {
    cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
    const std::string id = start_task("video", video_request());
    // Waiting for "polling" ensures that the row has the job id used to complete the job below.
    ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
    EXPECT_TRUE(ok("task_cancel", {{"id", id}}).is_null());
    // The job now succeeds at the service, so a worker that read it again would have a result to
    // store over the cancel.
    cloud.post_control("/__dev/jobs/complete", {{"id", task_row(id)["provider_task_id"]}});
    states.queue->drain();  // the worker ends at its next check, before it reads the job again
    EXPECT_EQ(task_row(id)["status"], "canceled");
    EXPECT_TRUE(sql_row("SELECT id FROM take WHERE task_id = ?", id).is_null());
    // The cancel adds no entry to this list.
    EXPECT_EQ(event_statuses(id), (std::vector<std::string>{"submitted", "polling"}));
}

TEST_F(WorkerFixture, ResumedTaskKeepsPollingThroughANetworkFailure) {
    cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}});
    const std::string id = start_task("video", video_request());
    ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
    // Kept so that the fault and the completion below can name the same job.
    const std::string job = task_row(id)["provider_task_id"];
    // Leave the row as a killed process would: polling, with its job id, and no worker.
    ok("task_cancel", {{"id", id}});
    // The old worker must be gone before the status is put back, or it could see "polling" again
    // and carry on beside the resumed one.
    states.queue->drain();
    {
        auto conn = states.app->pool->acquire();
        // Only the status changes; the job id stays in the row for the resumed worker to ask
        // about.
        SQLite::Statement st(*conn, "UPDATE gen_task SET status='polling' WHERE id=?");
        st.bind(1, id);
        st.exec();
    }
    // The resumed worker's first GET finds the service unreachable.
    cloud.post_control("/__dev/inject",
                       {{"method", "GET"}, {"path", "/api/v1/ai/jobs/" + job}, {"drop", true}, {"times", 1}});
    states.queue->spawn(id);
    // May land before or after the dropped read: the fault is used up after one GET, and a later
    // one finds the job complete.
    cloud.post_control("/__dev/jobs/complete", {{"id", job}});
    auto row = wait_status(id);
    EXPECT_EQ(row["status"], "succeeded") << row.dump();
    // Still the first run's post: resuming reads the existing job and does not submit another.
    EXPECT_EQ(job_posts(id), 1);
    EXPECT_FALSE(sql_row("SELECT id FROM take WHERE task_id = ?", id).is_null());
}

}  // namespace velmora
