// Every mode ends with exit status 0 after its work, however the background work it started
// (the change feed's post to the cloud service) is going: a caller that saw a crash after the
// answer would run the command again and create the shot twice.
#include "core/json.h"
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/invoked_data.h"
#include "support/serve_sign_in.h"
#include "support/temp_dir.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>

namespace velmora {

namespace {
// Per mode and state of the cloud service: each mode runs 200 times in all.
constexpr int kRuns = 100;
// The runs go in parallel lanes, each with a data directory of its own (one process per
// directory), so the test costs seconds on a two-core machine.
constexpr int kLanes = 4;

// A signed-in data directory holding one episode, with the cloud service at `cloud`.
struct SignedInData : InvokedData {
    std::string episode;

    SignedInData(const test_support::DevcloudProcess& cloud, const std::string& email) : InvokedData(cloud, email) {
        const Json project = invoke("project_create", {{"input", {{"title", "Film"}}}});
        episode = invoke("episode_create", {{"projectId", project.value("id", "")}}).value("id", "");
    }
};

// Runs `one_run(lane data, run number)` kRuns times over the lanes; returns what went wrong.
std::vector<std::string> run_in_lanes(std::vector<std::unique_ptr<SignedInData>>& lanes,
                                      const std::function<std::string(const SignedInData&)>& one_run) {
    std::mutex lock;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (const auto& lane : lanes)
        threads.emplace_back([&, data = lane.get()] {
            for (int i = 0; i < kRuns / kLanes; ++i)
                if (std::string failure = one_run(*data); !failure.empty()) {
                    std::lock_guard guard(lock);
                    failures.push_back(std::move(failure));
                }
        });
    for (auto& thread : threads) thread.join();
    return failures;
}

std::string create_shot_by_invoke(const SignedInData& data) {
    const auto r = test_support::run_command(
        {"env", data.env, VELMORA_BIN, "invoke", "shot_create", Json{{"episodeId", data.episode}}.dump()});
    return r.exit_code == 0 ? "" : "exit " + std::to_string(r.exit_code) + ": " + r.output;
}

// A serving process that created a shot, then stopped by SIGTERM.
std::string create_shot_by_serve(const SignedInData& data) {
    ChildProcess serving({VELMORA_BIN, "serve", "--port", "0"}, {data.env});
    const std::string url = serving.first_line();
    if (url.rfind("http://127.0.0.1:", 0) != 0) return "no address: " + url;
    httplib::Client client("127.0.0.1", std::stoi(url.substr(17)));
    const auto headers = serve_sign_in(client, url.substr(url.find("/?token="))).command_headers();
    auto made = client.Post("/ipc/shot_create", headers, Json{{"episodeId", data.episode}}.dump(), "application/json");
    if (!made || made->status != 200) return "shot_create failed";
    serving.kill(SIGTERM);
    const int status = serving.wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "exit " + std::to_string(WEXITSTATUS(status));
}

size_t shots_in(const SignedInData& data) { return data.invoke("shot_list", {{"episodeId", data.episode}}).size(); }

// Change feed posts of created shots that the cloud service took.
int shot_posts(const test_support::DevcloudProcess& cloud) {
    int posts = 0;
    for (const auto& entry : cloud.journal()) {
        const Json& events = entry["body"].is_object() ? entry["body"].value("events", Json()) : Json();
        if (entry.value("route", "") == "/api/v1/events" && entry.value("status", 0) == 200 && events.is_array() &&
            !events.empty() && events[0].value("type", "") == "shot.create")
            ++posts;
    }
    return posts;
}
}  // namespace

TEST(ProcessExit, EveryRunEndsWithStatusZeroWhetherTheCloudAnswersOrNot) {
    test_support::DevcloudProcess cloud;
    std::vector<std::unique_ptr<SignedInData>> lanes;
    for (int i = 0; i < kLanes; ++i)
        lanes.push_back(std::make_unique<SignedInData>(cloud, "lane" + std::to_string(i) + "@example.com"));
    ASSERT_FALSE(HasFailure());

    const struct {
        const char* mode;
        std::function<std::string(const SignedInData&)> one_run;
        bool cloud_up;
    } cases[] = {
        {"invoke, cloud answering", create_shot_by_invoke, true},
        {"serve, cloud answering", create_shot_by_serve, true},
        {"invoke, cloud gone", create_shot_by_invoke, false},
        {"serve, cloud gone", create_shot_by_serve, false},
    };
    size_t shots_per_lane = 0;
    int posts = 0;
    for (const auto& c : cases) {
        if (!c.cloud_up) cloud.stop();
        const auto failures = run_in_lanes(lanes, c.one_run);
        EXPECT_TRUE(failures.empty()) << c.mode << ": " << failures.size() << " of " << kRuns
                                      << " runs failed, the first: " << (failures.empty() ? "" : failures.front());
        shots_per_lane += kRuns / kLanes;
        for (const auto& lane : lanes) EXPECT_EQ(shots_in(*lane), shots_per_lane) << c.mode;
        // The post each run left behind was finished before the process ended, not abandoned.
        if (c.cloud_up) EXPECT_EQ(shot_posts(cloud), posts += kRuns) << c.mode;
    }
}

}  // namespace velmora
