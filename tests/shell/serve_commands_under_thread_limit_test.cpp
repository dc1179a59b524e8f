// The real `velmora serve` at its user's limit on threads while its workers are busy (slow
// cloud calls, idle connections): every command either answers 200 with its effect or is
// refused with none, and the program never aborts.
#include "support/devcloud_process.h"
#include "support/limited_serve.h"
#include "support/own_user.h"
#include "support/raw_connection.h"
#include "support/temp_dir.h"
#include "support/thread_limits.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velmora {

// Its own names: the suite's files build together.
namespace at_thread_limit {
constexpr int kRuns = 20;
constexpr int kShots = 16;  // each call of a burst works on a shot of its own
constexpr int kIdleConnections = 40;
// Threads for the program's user: enough to start, sign in and set up, too few for a burst.
constexpr int kThreads = 40;

using Answer = LimitedServe::Answer;

class Serving {
public:
    // Signs in as `email`: an account of its own, as the service lets an account in on few devices.
    Serving(const test_support::DevcloudProcess& cloud, const std::string& email) : serve_(data_.path(), kThreads) {
        serve_.ok("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
        cloud.post_control("users", {{"email", email}, {"password", "secret-pass-1"}, {"credits", 100000}});
        serve_.ok("auth_login", {{"email", email}, {"password", "secret-pass-1"}});
        const std::string project = serve_.ok("project_create", {{"input", {{"title", "Night Train"}}}})["id"];
        const std::string episode = serve_.ok("episode_create", {{"projectId", project}})["id"];
        for (int i = 0; i < kShots; ++i) {
            shots_.push_back(serve_.ok("shot_create", {{"episodeId", episode}})["id"]);
            serve_.ok("shot_update", {{"id", shots_.back()}, {"patch", {{"action_prompt", "a train leaves"}}}});
        }
    }

    Answer call(const std::string& command, const nlohmann::json& arguments) const {
        return serve_.call(command, arguments);
    }

    // What the program stored, read from its database file.
    std::string action_of(const std::string& shot) const {
        return read_one("SELECT action_prompt FROM shot WHERE id=?", shot);
    }
    std::vector<std::string> tasks_of(const std::string& shot) const {
        std::vector<std::string> ids;
        SQLite::Database db(data_.path() / "velmora.db", SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT id FROM gen_task WHERE target_id=?");
        st.bind(1, shot);
        while (st.executeStep()) ids.push_back(st.getColumn(0).getString());
        return ids;
    }

    const std::vector<std::string>& shots() const { return shots_; }
    int port() const { return serve_.port(); }
    pid_t pid() const { return serve_.pid(); }

private:
    std::string read_one(const char* sql, const std::string& id) const {
        SQLite::Database db(data_.path() / "velmora.db", SQLite::OPEN_READONLY);
        SQLite::Statement st(db, sql);
        st.bind(1, id);
        return st.executeStep() ? st.getColumn(0).getString() : "";
    }

    TempDir data_;
    LimitedServe serve_;
    std::vector<std::string> shots_;
};

// Tallies of the answers over all runs, by how they ended: run, refused a worker, turned away
// at the door (no thread for the connection), failed otherwise, or never answered.
struct Tally {
    int done = 0, refused = 0, turned_away = 0, failed = 0, unanswered = 0;
};

void count(Tally& tally, const Answer& answer) {
    if (answer.status == 200) ++tally.done;
    else if (answer.status == 503 && answer.body.starts_with("Velmora is too busy to run ")) ++tally.refused;
    else if (answer.status == 503) ++tally.turned_away;
    else if (answer.status == 0) ++tally.unanswered;
    else ++tally.failed;
}
}  // namespace at_thread_limit

TEST(ServeCommandsUnderThreadLimit, EachCommandAnswersWithItsEffectOrIsRefusedWithNone) {
    using namespace at_thread_limit;
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    test_support::DevcloudProcess cloud;

    Tally tally;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Serving serving(cloud, "run" + std::to_string(run) + "@example.com");
        // Uploads of a first frame keep a command's worker busy; posts to the feed of changes
        // keep more.
        for (const char* path : {"*/v1/upload", "*/v1/events"})
            cloud.post_control("inject", {{"path", path}, {"delay_ms", 400}, {"times", -1}});
        std::vector<RawConnection> idle;
        for (int i = 0; i < kIdleConnections; ++i) idle.emplace_back(serving.port());

        std::vector<Answer> answers(kShots);
        std::vector<std::thread> burst;
        for (int i = 0; i < kShots; ++i)
            burst.emplace_back([&, i] {
                const std::string& shot = serving.shots()[i];
                answers[i] =
                    i % 2 == 0
                        ? serving.call("shot_generate", {{"shotId", shot}, {"firstFrameData", "iVBORw=="}})
                        : serving.call("shot_update",
                                       {{"id", shot}, {"patch", {{"action_prompt", "run " + std::to_string(run)}}}});
            });
        for (auto& t : burst) t.join();
        ASSERT_TRUE(still_running(serving.pid())) << "the program ended under the limit";

        for (int i = 0; i < kShots; ++i) {
            const std::string& shot = serving.shots()[i];
            const Answer& answer = answers[i];
            count(tally, answer);
            if (i % 2 == 0) {
                const auto tasks = serving.tasks_of(shot);
                if (answer.status == 200)
                    EXPECT_EQ(tasks, std::vector<std::string>{nlohmann::json::parse(answer.body)});
                else EXPECT_EQ(tasks, std::vector<std::string>{}) << answer.status << " " << answer.body;
            } else {
                const bool stored = serving.action_of(shot) == "run " + std::to_string(run);
                EXPECT_EQ(stored, answer.status == 200) << answer.status << " " << answer.body;
            }
        }
        cloud.post_control("inject/clear");
    }
    std::cout << "answers over " << kRuns << " runs: " << tally.done << " done, " << tally.refused << " refused, "
              << tally.turned_away << " turned away, " << tally.failed << " failed, " << tally.unanswered
              << " unanswered\n";
    EXPECT_GT(tally.refused, 0) << "the limit never refused a command's worker";
    EXPECT_GT(tally.done, 0) << "no command ran";
}

}  // namespace velmora
