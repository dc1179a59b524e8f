// A video whose shot or episode was deleted while its job ran has nowhere to go: the task fails
// saying so, without downloading it (or dropping what it downloaded), and its retry ends at once
// with the same words, asking, downloading and making nothing.
#include "queue/task_queue.h"
#include "worker_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <filesystem>

namespace velmora {

namespace {
const std::string kTargetGone = "这段视频所属的镜头或分集已被删除，结果无法保存。";
}  // namespace

class DeletedTarget : public WorkerFixture {
protected:
    DeletedTarget() { cloud.post_control("/__dev/jobs/config", {{"timing", "manual"}}); }

    // A new episode with one shot, which the fixture's requests then target.
    void new_shot(int n) {
        episode = "e" + std::to_string(n + 2);
        shot = "s" + std::to_string(n + 2);
        auto conn = states.app->pool->acquire();
        SQLite::Statement ep(*conn, "INSERT INTO episode(id,project_id,no) VALUES(?,'p1',?)");
        ep.bind(1, episode);
        ep.bind(2, n + 2);
        ep.exec();
        SQLite::Statement st(*conn,
                             "INSERT INTO shot(id,episode_id,scene_no,shot_no,order_key) VALUES(?,?,1,1,'000001')");
        st.bind(1, shot);
        st.bind(2, episode);
        st.exec();
    }
    // The files stored for the current episode, by their paths.
    std::vector<std::string> episode_files() {
        const auto dir = states.app->media_store->root() / "p1" / "episodes" / episode;
        std::vector<std::string> files;
        if (!std::filesystem::exists(dir)) return files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path().string());
        return files;
    }
    // Requests of the stand-in by method and path prefix.
    int requests(const std::string& method, const std::string& path) {
        int n = 0;
        for (const auto& entry : cloud.journal())
            if (entry.value("method", "") == method && entry.value("path", "").rfind(path, 0) == 0) ++n;
        return n;
    }
};

TEST_F(DeletedTarget, AVideoWhoseShotIsGoneIsNeitherFetchedNorMadeAgain) {
    struct Case {
        const char* name;
        const char* command;   // deletes the shot or its episode
        bool during_download;  // else while the job runs
    } cases[] = {
        {"the shot deleted while the job ran", "shot_delete", false},
        {"the episode deleted while the job ran", "episode_delete", false},
        {"the shot deleted during the download", "shot_delete", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_shot(n++);
        const std::string deleted = std::string(c.command) == "shot_delete" ? shot : episode;
        const int downloads_before = requests("GET", "/media/");
        const std::string id = start_task("video", video_request());
        ASSERT_EQ(wait_status(id, "polling")["status"], "polling");
        const std::string job = task_row(id)["provider_task_id"];
        if (c.during_download) {
            hold({{"method", "GET"}, {"path", "/media/*"}});
            cloud.post_control("/__dev/jobs/complete", {{"id", job}});
            ASSERT_TRUE(held());
            ok(c.command, {{"id", deleted}});
            release();
        } else {
            ok(c.command, {{"id", deleted}});
            cloud.post_control("/__dev/jobs/complete", {{"id", job}});
        }

        const Json failed = wait_status(id);
        ASSERT_EQ(failed["status"], "failed") << failed.dump();
        EXPECT_EQ(failed["error_code"], "E_NOT_FOUND");
        const std::string message = failed["error_msg"];
        EXPECT_EQ(message.rfind(kTargetGone, 0), 0u) << message;
        const int downloads = c.during_download ? 1 : 0;
        EXPECT_EQ(requests("GET", "/media/") - downloads_before, downloads);
        EXPECT_EQ(episode_files(), std::vector<std::string>{}) << "nothing downloaded stays";

        const int reads = requests("GET", "/api/v1/ai/jobs/" + job);
        EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
        const Json retried = wait_status(id);
        EXPECT_EQ(retried["status"], "failed") << retried.dump();
        EXPECT_EQ(retried["error_code"], "E_NOT_FOUND");
        EXPECT_EQ(retried["error_msg"], message);
        EXPECT_EQ(requests("GET", "/api/v1/ai/jobs/" + job), reads) << "the retry asks nothing";
        EXPECT_EQ(requests("GET", "/media/") - downloads_before, downloads) << "nor downloads";
        EXPECT_EQ(job_posts(id), 1) << "nor posts";
        EXPECT_EQ(takes(id), 0);
    }
}

}  // namespace velmora
