// A new user's first generated shot, end to end through the real executables: `velmora
// serve` driven over its HTTP transport, against velmora-devcloud, with the task's
// progress read from the event stream the user interface listens to.
#include "core/json.h"
#include "core/sha256.h"
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/serve_sign_in.h"
#include "support/temp_dir.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <regex>
#include <thread>

namespace velmora {

namespace {
class ServeSession {
public:
    // `first_line` is what `velmora serve` prints: its address with the one-time token.
    explicit ServeSession(const std::string& first_line) {
        std::smatch m;
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=([\w-]+))");
        if (!std::regex_search(first_line, m, address)) throw std::runtime_error("no address in: " + first_line);
        port_ = std::stoi(m[1]);
        httplib::Client client("127.0.0.1", port_);
        session_ = serve_sign_in(client, "/?token=" + m[2].str());
    }

    Json call(const std::string& command, const Json& args = Json::object()) const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30);
        auto reply = client.Post("/ipc/" + command, session_.command_headers(), args.dump(), "application/json");
        if (!reply) throw std::runtime_error(command + ": no answer");
        if (reply->status != 200) throw std::runtime_error(command + ": " + reply->body);
        return Json::parse(reply->body);
    }

    // Reads the event stream until `done` holds for the text received so far. `opened` is called
    // once the stream's head arrived: the server listens for events from then on.
    std::string events_until(const std::function<void()>& opened,
                             const std::function<bool(const std::string&)>& done) const {
        std::string received;
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(90);
        client.Get(
            "/events?key=" + session_.page_key, {{"Cookie", session_.cookie}},
            [&](const httplib::Response&) {
                opened();
                return true;
            },
            [&](const char* data, size_t len) {
                received.append(data, len);
                return !done(received);
            });
        return received;
    }

private:
    int port_ = 0;
    ServeSignIn session_;
};

// The statuses of one task in the order its "task_updated" events arrived.
std::vector<std::string> statuses_of(const std::string& stream, const std::string& task_id) {
    std::vector<std::string> out;
    const std::regex event(R"(event: task_updated\ndata: (.*)\n\n)");
    for (std::sregex_iterator it(stream.begin(), stream.end(), event), end; it != end; ++it) {
        const Json task = Json::parse((*it)[1].str());
        if (task["id"] == task_id) out.push_back(task["status"]);
    }
    return out;
}
}  // namespace

TEST(GenerationJourney, ShotVideoFromRequestToSelectedTake) {
    TempDir data;
    test_support::DevcloudProcess cloud;
    // The job is still running at the first answer, so the worker really polls.
    cloud.post_control("/__dev/jobs/config", {{"timing", "polls"}, {"polls", 1}});
    ChildProcess app({VELMORA_BIN, "serve", "--port", "0"}, {"VELMORA_DATA_DIR=" + data.path().string()});
    const ServeSession ui(app.first_line());

    ui.call("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
    ui.call("auth_register", {{"email", "first@example.com"}, {"password", "first-pass-1"}});
    cloud.post_control("/__dev/credits", {{"email", "first@example.com"}, {"set", 10000}});
    const std::string project = ui.call("project_create", {{"input", {{"title", "Night Train"}}}})["id"];
    const std::string episode = ui.call("episode_create", {{"projectId", project}})["id"];
    const std::string shot = ui.call("shot_create", {{"episodeId", episode}})["id"];
    ui.call("shot_update", {{"id", shot}, {"patch", {{"action_prompt", "A night train crosses a bridge"}}}});

    std::mutex lock;
    std::condition_variable listening;
    bool open = false;
    std::string requested;
    const auto let_go = [&] {
        std::lock_guard hold(lock);
        open = true;
        listening.notify_one();
    };
    std::thread request([&] {
        {
            std::unique_lock hold(lock);
            listening.wait(hold, [&] { return open; });
        }
        const std::string id = ui.call("shot_generate", {{"shotId", shot}});
        std::lock_guard hold(lock);
        requested = id;
    });
    const std::string stream = ui.events_until(let_go, [&](const std::string& received) {
        std::lock_guard hold(lock);
        if (requested.empty()) return false;
        const auto statuses = statuses_of(received, requested);
        return !statuses.empty() && statuses.back() == "succeeded";
    });
    let_go();  // a stream that never opened lets the request go too
    request.join();
    const std::string task = requested;
    ASSERT_FALSE(task.empty());
    EXPECT_EQ(statuses_of(stream, task), (std::vector<std::string>{"submitted", "polling", "succeeded"})) << stream;

    const Json takes = ui.call("take_list", {{"shotId", shot}});
    ASSERT_EQ(takes.size(), 1u) << takes;
    const Json take = takes[0];
    EXPECT_EQ(take["task_id"], task);
    const std::filesystem::path file =
        std::filesystem::path(ui.call("storage_root").get<std::string>()) / take["file_path"].get<std::string>();
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(take["sha256"], sha256_file(file));
    const Json shots = ui.call("shot_list", {{"episodeId", episode}});
    EXPECT_EQ(shots[0]["selected_take_id"], take["id"]);
    EXPECT_EQ(shots[0]["last_task_status"], "succeeded");
}

}  // namespace velmora
