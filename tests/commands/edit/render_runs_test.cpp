/*
 * Checks that a project has one render at a time and that its end can be read afterwards, first on
 * the registry alone and then through edit_export and edit_get with real renders. HeldRender
 * blocks the render's thread inside an event listener, which lets the test's thread query a render
 * that is certain to be running. The order matters: attach the listener, start the render, wait
 * for its first progress, query, release, join. The events gathered on the way are then compared
 * with the status that edit_get returns.
 */
#include "commands/edit/render_registry.h"
#include "edit_fixture.h"

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using edit::RenderRegistry;
using std::chrono::hours;
using std::chrono::seconds;

TEST(RenderRegistryTest, OneRenderPerProjectAndItsEndKeptForAWhile) {
    struct Case {
        std::string name;
        // An hour outlasts the test, so the end must still be readable; zero has run out by the
        // time the status is read.
        RenderRegistry::Clock::duration kept;
        std::function<void(edit::RunningRender&)> end;
        std::string state;  // of the status read after the end; empty for none
        std::optional<std::string> error_code;
    };
    const std::vector<Case> cases = {
        {"a success is kept", hours(1), [](auto& r) { r.succeeded(); }, "succeeded", std::nullopt},
        {"a failure is kept with its error", hours(1), [](auto& r) { r.failed(AppError("E_FFMPEG", "导出失败: x")); },
         "failed", "E_FFMPEG"},
        {"a render left without an end has failed", hours(1), [](auto&) {}, "failed", "E_IO"},
        {"an end older than the kept time is forgotten", seconds(0), [](auto& r) { r.succeeded(); }, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderRegistry registry{c.kept};
        std::string run_id;
        {
            // The closing brace destroys this run. In the case whose end does nothing, that
            // destruction is what turns the render into a failure with E_IO; in the others it must
            // leave the recorded end as it is.
            edit::RunningRender run(registry, "p1", "/out/a.mp4");
            EXPECT_EQ(run.progressed(40).percent, 40);
            EXPECT_EQ(run.progressed(30).percent, 40) << "progress only rises";
            EXPECT_EQ(run.progressed(100).percent, 99) << "a running render is never done";
            const auto running = registry.status("p1");
            ASSERT_TRUE(running);
            EXPECT_EQ(running->state, "running");
            EXPECT_EQ(running->dest_path, "/out/a.mp4");
            run_id = running->run_id;
            try {
                // The refusal comes from the constructor, so no second run exists afterwards and
                // the first stays current. Its detail names the destination of the render already
                // under way.
                edit::RunningRender second(registry, "p1", "/out/b.mp4");
                ADD_FAILURE() << "a second render of the project was let through";
            } catch (const AppError& e) {
                EXPECT_STREQ(e.code(), "E_TASK_STATE");
                EXPECT_NE(e.detail().find("/out/a.mp4"), std::string::npos) << e.detail();
            }
            // The limit is per project: p2 starts and ends while p1 is still running, without
            // changing p1's status.
            edit::RunningRender other(registry, "p2", "/out/c.mp4");
            other.succeeded();
            c.end(run);
        }
        // Lets the clock move past the end, so that with a kept time of zero the end is already
        // too old.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto after = registry.status("p1");
        ASSERT_EQ(after.has_value(), !c.state.empty());
        if (!after) continue;
        EXPECT_EQ(after->state, c.state);
        EXPECT_EQ(after->run_id, run_id);
        // Success lifts the percentage to 100, while a failure keeps the 99 reached above, where
        // 100 was reported and capped.
        EXPECT_EQ(after->percent, c.state == "succeeded" ? 100 : 99);
        EXPECT_EQ(after->error ? std::optional<std::string>(after->error->code()) : std::nullopt, c.error_code);
        // Once ended, the project renders again, as a new run.
        edit::RunningRender next(registry, "p1", "/out/a.mp4");
        // Read while next is still running, so the status has to be the new run's and not the kept
        // end of the old one.
        EXPECT_NE(registry.status("p1")->run_id, run_id);
        next.succeeded();
    }
}

// Holds a render at its first progress until released: the events reach listeners on the
// render's own thread, so what the test checks meanwhile sees the render running.
class HeldRender {
public:
    explicit HeldRender(EventHub& hub) : hub_(hub) {
        token_ = hub_.attach([this](const std::string& name, const OJson& payload) {
            std::unique_lock guard(lock_);
            events_.emplace_back(name, Json::parse(payload.dump()));
            // Only the first running event blocks. Later ones, and the end, are recorded and pass
            // straight through.
            if (payload["state"] != "running" || started_) return;
            started_ = true;
            changed_.notify_all();
            // Waiting gives up lock_, so wait_started, events and release can take it while the
            // render is held. If release came first, the predicate is already true and the render
            // isn't held at all.
            changed_.wait(guard, [this] { return released_; });
        });
    }
    // Releases before detaching, so a render still held can go on even when the test leaves early.
    // The listener captures this, so it has to be detached before the members are destroyed.
    ~HeldRender() {
        release();
        hub_.detach(token_);
    }
    void wait_started() {
        std::unique_lock guard(lock_);
        ASSERT_TRUE(changed_.wait_for(guard, std::chrono::minutes(2), [this] { return started_; }));
    }
    void release() {
        std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    // Returns a copy made under the lock, as the render's thread may still be appending.
    std::vector<std::pair<std::string, Json>> events() {
        std::lock_guard guard(lock_);
        return events_;
    }

private:
    EventHub& hub_;
    EventHub::Token token_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    // Both are guarded by lock_ and never go back to false, so one HeldRender holds one render
    // once.
    bool started_ = false, released_ = false;
    std::vector<std::pair<std::string, Json>> events_;
};

using RenderRunsTest = EditFixture;

TEST_F(RenderRunsTest, ARunningRenderIsFoundRefusesASecondAndEndsOnce) {
    const std::string p = make_project("1:1");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0),
                         media_clip(media_samples::coloured("blue", 880), 0, 2)}));
    EXPECT_TRUE(ok("edit_get", {{"projectId", p}})["render"].is_null()) << "a project never rendered has none";

    const fs::path first = scratch / "first.mp4", second = scratch / "second.mp4";
    HeldRender held(*states.handle->events);
    // The checks in this body up to the join are EXPECTs: a fatal one would return with the thread
    // still joinable, and its destructor would terminate the process.
    std::thread rendering([&] { render(p, 720, first.filename().string()); });
    held.wait_started();

    const Json running = ok("edit_get", {{"projectId", p}})["render"];
    EXPECT_EQ(running["state"], "running");
    EXPECT_EQ(running["project_id"], p);
    EXPECT_EQ(running["dest_path"], first.string());
    EXPECT_LE(running["percent"].get<double>(), 99);
    const Json refused = fails("edit_export", {{"projectId", p}, {"destPath", second.string()}, {"height", 720}});
    EXPECT_EQ(refused["code"], "E_TASK_STATE");
    EXPECT_NE(refused["detail"].get<std::string>().find(first.string()), std::string::npos) << refused["detail"];
    EXPECT_FALSE(fs::exists(second));

    held.release();
    rendering.join();
    ASSERT_TRUE(fs::exists(first));
    const Json ended = ok("edit_get", {{"projectId", p}})["render"];
    EXPECT_EQ(ended["state"], "succeeded");
    EXPECT_EQ(ended["percent"], 100);
    EXPECT_EQ(ended["run_id"], running["run_id"]);

    // Every event is this run's; only the last, its success, is at 100.
    const auto events = held.events();
    ASSERT_GE(events.size(), 2u);
    // Starts below zero so that a first event at 0 percent passes the check that progress never
    // falls.
    double last = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& [name, status] = events[i];
        EXPECT_EQ(name, "export_progress");
        EXPECT_EQ(status["project_id"], p);
        EXPECT_EQ(status["run_id"], running["run_id"]);
        EXPECT_EQ(status["state"], i + 1 == events.size() ? "succeeded" : "running");
        EXPECT_GE(status["percent"].get<double>(), last);
        last = status["percent"];
    }
    EXPECT_EQ(last, 100);

    // Ended, the project renders again, as another run.
    render(p, 720, second.filename().string());
    EXPECT_NE(ok("edit_get", {{"projectId", p}})["render"]["run_id"], running["run_id"]);
}

TEST_F(RenderRunsTest, AFailedRenderIsKeptWithItsError) {
    std::ofstream(scratch / "notes.mp4") << "not a video";
    const std::string p = make_project("1:1");
    save(p, Json::array({clip((scratch / "notes.mp4").string(), 0, 0)}));
    std::vector<Json> told;
    const auto token = states.handle->events->attach(
        [&](const std::string&, const OJson& payload) { told.push_back(Json::parse(payload.dump())); });
    const Json err =
        fails("edit_export", {{"projectId", p}, {"destPath", (scratch / "x.mp4").string()}, {"height", 720}});
    // The listener refers to the local told, so it is detached before that goes out of scope.
    states.handle->events->detach(token);

    const Json kept = ok("edit_get", {{"projectId", p}})["render"];
    EXPECT_EQ(kept["state"], "failed");
    // The kept error must equal the one the command itself answered with, not merely share its
    // code.
    EXPECT_EQ(kept["error"], err);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), kept) << "the failure is told as it is kept";
}

}  // namespace
}  // namespace velmora
