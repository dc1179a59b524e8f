#include "commands/edit/render_journal.h"
#include "render_processes.h"
#include "support/child_process.h"
#include "support/serve_process.h"

#include <cerrno>
#include <fstream>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Renders told as unfinished, as (project, destination) pairs.
using Told = std::vector<std::pair<std::string, std::string>>;
Told told(const Json& unfinished) {
    Told out;
    for (const auto& r : unfinished) out.emplace_back(r["project_id"], r["dest_path"]);
    return out;
}

// The quit of the process stops its render: ffmpeg is gone (killed and reaped) by the time the
// exit hook returns, the earlier file stays and no part of the new one is left; the next start
// tells the render, once, with its project's title.
TEST_F(SlowRenderTest, QuittingStopsTheRenderAndTheNextStartTellsItOnce) {
    Outcome outcome{Outcome::Kind::Rejected, "not run"};
    std::thread rendering([&] { outcome = dispatcher->run("edit_export", args); });
    const bool running = wait_until([&] { return !renders_in(scratch.path()).empty(); }, 60);
    const std::vector<pid_t> ffmpeg = renders_in(scratch.path());
    startup::on_exit(states);
    std::vector<pid_t> left;
    for (const pid_t pid : ffmpeg)
        if (::kill(pid, 0) == 0 || errno != ESRCH) left.push_back(pid);
    rendering.join();

    ASSERT_TRUE(running);
    EXPECT_TRUE(left.empty()) << "ffmpeg still in the process table once the exit hook returned";
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed) << outcome.body;
    EXPECT_EQ(read_file(dest), "earlier");
    EXPECT_TRUE(hidden_files(scratch.path()).empty());

    restart();
    const Json unfinished = ok("edit_unfinished_renders");
    ASSERT_EQ(unfinished.size(), 1u) << unfinished.dump();
    EXPECT_EQ(unfinished[0]["project_id"], args["projectId"]);
    EXPECT_EQ(unfinished[0]["dest_path"], dest.string());
    EXPECT_FALSE(unfinished[0]["project_title"].get<std::string>().empty());
    EXPECT_EQ(ok("edit_unfinished_renders"), Json::array()) << "told once";
}

// Stopping `velmora serve` (SIGTERM, Ctrl+C) during a render ends it as closing the window
// does: ffmpeg is gone with the process, the earlier file stays and no part of the new one is
// left beside it.
TEST_F(SlowRenderTest, StoppingTheServerEndsTheRenderAndRemovesItsPart) {
    ServeProcess serve(dir.path());
    std::thread exporting([&] {
        httplib::Client page("127.0.0.1", serve.port);
        page.set_read_timeout(std::chrono::minutes(5));  // bounds only a failure
        page.Post("/ipc/edit_export", serve.page.command_headers(), args.dump(), "application/json");
    });
    const bool running = wait_until([&] { return !renders_in(scratch.path()).empty(); }, 60);
    const bool part_written = wait_until([&] { return !hidden_files(scratch.path()).empty(); }, 60);
    serve.process->kill(SIGTERM);
    const int status = serve.process->wait();
    exporting.join();

    ASSERT_TRUE(running && part_written);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(renders_in(scratch.path()).empty()) << "ffmpeg outlived the server";
    EXPECT_EQ(hidden_files(scratch.path()), std::vector<std::string>{});
    EXPECT_EQ(read_file(dest), "earlier");
}

// Only a render that never reached its end is told at the next start: one that succeeded, or
// failed where the page heard of it, is not.
TEST_F(SlowRenderTest, TheNextStartTellsOnlyRendersThatNeverEnded) {
    struct Case {
        std::string name;
        std::function<void(const Json& args)> end;
        bool told;
    };
    const std::vector<Case> cases = {
        {"succeeded",
         [&](const Json& slow) {
             // The slow project's timeline, cut to a second.
             save(slow["projectId"], Json::array({media_clip(media_samples::coloured("red", 440), 0, 0)}));
             ok("edit_export", {{"projectId", slow["projectId"]}, {"destPath", slow["destPath"]}, {"height", 360}});
         },
         false},
        {"ffmpeg killed from outside",
         [&](const Json& slow) {
             std::thread rendering([&] { dispatcher->run("edit_export", slow); });
             wait_until([&] { return !renders_in(scratch.path()).empty(); }, 60);
             for (const pid_t pid : renders_in(scratch.path())) ::kill(pid, SIGKILL);
             rendering.join();
         },
         false},
        {"velmora killed",
         [&](const Json& slow) {
             ChildProcess velmora({VELMORA_BIN, "invoke", "edit_export", slow.dump()},
                                  {"VELMORA_DATA_DIR=" + dir.path().string()});
             wait_until([&] { return !renders_in(scratch.path()).empty(); }, 60);
             velmora.kill(SIGKILL);
             velmora.wait();
             wait_until([&] { return renders_in(scratch.path()).empty(); }, 10);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json slow = slow_render(scratch / (c.name + ".mp4"));
        c.end(slow);
        restart();
        const Told expected = c.told ? Told{{slow["projectId"], slow["destPath"]}} : Told{};
        EXPECT_EQ(told(ok("edit_unfinished_renders")), expected);
    }
}

// The journal reads back what it recorded and gives each earlier record once; a record it
// cannot read is dropped without costing the others.
TEST(RenderJournal, GivesEachEarlierRecordOnceAndDropsUnreadableOnes) {
    TempDir dir;
    {
        edit::RenderJournal journal(dir.path());
        journal.record({"p1", "run-1", "/videos/a.mp4", 200});
        journal.record({"p2", "run-2", "/videos/b.mp4", 100});
        journal.record({"p3", "run-3", "/videos/c.mp4", 300});
        journal.erase("run-3");  // ended
        EXPECT_TRUE(journal.take_earlier().empty()) << "this process's own renders are not earlier ones";
    }
    const struct {
        const char* name;
        const char* body;
    } damaged[] = {{"broken.json", "{not json"}, {"partial.json", R"({"project_id":"p9"})"}};
    for (const auto& d : damaged) std::ofstream(dir / d.name) << d.body;

    edit::RenderJournal next(dir.path());
    std::vector<std::string> runs;
    for (const auto& r : next.take_earlier()) runs.push_back(r.run_id + " " + r.project_id + " " + r.dest_path);
    EXPECT_EQ(runs, (std::vector<std::string>{"run-2 p2 /videos/b.mp4", "run-1 p1 /videos/a.mp4"}));
    EXPECT_TRUE(next.take_earlier().empty());
    EXPECT_TRUE(fs::is_empty(dir.path())) << "every record read or dropped is removed";
}

}  // namespace

}  // namespace velmora
