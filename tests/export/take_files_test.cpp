/*
 * Checks two commands that bring takes out of the project: export_takes, which writes an episode's
 * selected takes into a folder under numbered names, and save_take_file, which copies or downloads
 * one take to a given path. The export tests seed database rows and media files separately, so a
 * row can exist without its file. The download tests talk to an HTTP server running on its own
 * thread, which has to be up before a test body starts and released before it is joined. Failed
 * downloads are judged by the destination folder, which must keep its earlier file and gain no
 * other.
 */
#include "commands/export/take_download.h"
#include "core/app_error.h"
#include "export_fixture.h"
#include <atomic>
#include <chrono>
#include <httplib.h>
#include <thread>

namespace {
class TakeExport : public ExportFixture {
protected:
    Json run() { return ok("export_takes", {{"episodeId", episode}, {"dir", out.path().string()}}); }

    // The order matters: the episode and the task are both seeded with the project's id.
    std::string project = seed::project(pool());
    std::string episode = seed::episode(pool(), project, 1);
    std::string task = seed::task(pool(), project);
};

TEST_F(TakeExport, SelectedTakesAreNumberedByCreationTime) {
    // The last two numbers return in the file name, padded to two digits: 2 and 10 give S02_C10.
    const std::string tenth = seed::shot(pool(), episode, 2, 10);
    seed::take(pool(), tenth, task, project + "/1.mp4", 1);
    const std::string second = seed::take(pool(), tenth, task, project + "/2.mp4", 2);
    seed::take(pool(), tenth, task, project + "/3.mp4", 3);
    // Only the selected take gets a file. The other two exist as rows alone and still count for
    // the numbering, so this one is take2.
    media_file(project + "/2.mp4", "second take");
    seed::select(pool(), tenth, second);

    // Both takes have creation time 5, and the one inserted first is selected, yet take2 is
    // expected. That fits counting the takes created no later than the selected one: two here, and
    // two for time 2 among 1, 2 and 3.
    const std::string twins = seed::shot(pool(), episode, 1, 11);
    const std::string early = seed::take(pool(), twins, task, project + "/early.mp4", 5);
    seed::take(pool(), twins, task, project + "/other.mp4", 5);
    media_file(project + "/early.mp4", "same millisecond");
    seed::select(pool(), twins, early);

    // This take is selected but its file was never written, so it is skipped without failing the
    // export.
    const std::string lost = seed::shot(pool(), episode, 1, 12);
    seed::select(pool(), lost, seed::take(pool(), lost, task, project + "/gone.mp4", 1));
    const std::string remote = seed::shot(pool(), episode, 1, 13);
    seed::select(pool(), remote, seed::take(pool(), remote, task, "https://cdn.example/r.mp4", 1));
    seed::shot(pool(), episode, 1, 14);  // no selected take

    // Of five shots two are exported and two skipped, the missing file and the remote URL. The
    // shot without a selected take is in neither count.
    EXPECT_EQ(run(), Json({{"exported", 2}, {"skipped", 2}}));
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"E01_S01_C11_take2.mp4", "E01_S02_C10_take2.mp4"}));
    EXPECT_EQ(files::read(out / "E01_S02_C10_take2.mp4"), "second take");

    // A second export to the same folder must replace the earlier copy, not keep it.
    media_file(project + "/2.mp4", "regenerated");
    run();
    EXPECT_EQ(files::read(out / "E01_S02_C10_take2.mp4"), "regenerated");
}

TEST_F(TakeExport, FailuresAndEmptyEpisodes) {
    // An episode without shots is a success with zero counts, not an error.
    EXPECT_EQ(run(), Json({{"exported", 0}, {"skipped", 0}}));
    EXPECT_TRUE(listing(out.path()).empty());
    EXPECT_EQ(fails("export_takes", {{"episodeId", "nope"}, {"dir", out.path().string()}}),
              Json({{"code", "E_NOT_FOUND"}, {"detail", "row not found"}}));
    EXPECT_EQ(fails("export_takes", {{"episodeId", episode}, {"dir", (out / "no").string()}}),
              Json({{"code", "E_PARAM"}, {"detail", "export dir does not exist"}}));
}

// A loopback server for the downloads: /take answers the file, /moved redirects to it,
// /missing, /stale and /unknown answer statuses without a file, /stall sends a little and then nothing.
class TakeDownload : public ExportFixture {
protected:
    void SetUp() override {
        server.Get("/take", [](const httplib::Request&, httplib::Response& res) { res.set_content("remote take", "video/mp4"); });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/take"); });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Get("/stale", [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
        server.Get("/unknown", [](const httplib::Request&, httplib::Response& res) { res.status = 599; });
        server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Five bytes go out first, so the client sees a transfer that has begun. The loop then
            // holds the connection open until TearDown sets the flag, and returning false ends the
            // response.
            res.set_chunked_content_provider("video/mp4", [this](size_t, httplib::DataSink& sink) {
                sink.write("start", 5);
                while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return false;
            });
        });
        // Binding before the thread starts makes the port known to url() and lets the system
        // choose a free one.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override {
        // The flag comes first: a /stall handler still looping would keep the server from
        // finishing, and join would wait for it forever.
        stopping = true;
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    std::thread thread;
    // Atomic because the test's thread writes it while a server thread reads it.
    std::atomic<bool> stopping{false};
    int port = 0;
};

TEST_F(TakeDownload, StoredTakesAreCopiedAndRemoteOnesDownloaded) {
    media_file("p/takes/t.mp4", "stored take");
    EXPECT_EQ(ok("save_take_file", {{"filePath", "p/takes/t.mp4"}, {"destPath", (out / "a.mp4").string()}}), Json());
    EXPECT_EQ(files::read(out / "a.mp4"), "stored take");

    EXPECT_EQ(ok("save_take_file", {{"filePath", url("/take")}, {"destPath", (out / "b.mp4").string()}}), Json());
    EXPECT_EQ(files::read(out / "b.mp4"), "remote take");
    // The redirect has to be followed, so the file holds the body of /take.
    ok("save_take_file", {{"filePath", url("/moved")}, {"destPath", (out / "c.mp4").string()}});
    EXPECT_EQ(files::read(out / "c.mp4"), "remote take");
}

TEST_F(TakeDownload, FailuresLeaveTheDestinationAsItWas) {
    files::write(out / "keep.mp4", "earlier");
    const auto keep = out / "keep.mp4";
    // An expected error without a detail accepts whatever text comes with it; the last two cases
    // use this and pin only the code.
    const struct {
        std::string from;
        Json error;
    } cases[] = {
        {"p/none.mp4", {{"code", "E_NOT_FOUND"}, {"detail", "take file"}}},
        {"../velmora.db", {{"code", "E_IO"}, {"detail", "bad media path: ../velmora.db"}}},
        {url("/missing"), {{"code", "E_IO"}, {"detail", "download 404 Not Found"}}},
        {url("/stale"), {{"code", "E_IO"}, {"detail", "download 304 Not Modified"}}},
        {url("/unknown"), {{"code", "E_IO"}, {"detail", "download 599 <unknown status code>"}}},
        {"httpx://127.0.0.1/take", {{"code", "E_IO"}}},
        {"http://127.0.0.1:1/refused", {{"code", "E_IO"}}},
    };
    for (const auto& c : cases) {
        Json error = fails("save_take_file", {{"filePath", c.from}, {"destPath", keep.string()}});
        // Dropping the actual detail lets the whole objects be compared in one step.
        if (!c.error.contains("detail")) error.erase("detail");
        EXPECT_EQ(error, c.error) << c.from;
        EXPECT_EQ(files::read(keep), "earlier") << c.from;
    }
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"keep.mp4"}) << "no temporary file is left behind";
}

TEST_F(TakeDownload, StalledTransferIsGivenUp) {
    files::write(out / "keep.mp4", "earlier");
    try {
        // Called directly, not through the command, to pass a limit of 500 ms.
        export_::download_to(url("/stall"), out / "keep.mp4", std::chrono::milliseconds(500));
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "a stalled download must fail";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.code(), "E_IO");
        EXPECT_NE(e.detail().find("stalled"), std::string::npos) << e.detail();
    }
    // The five bytes received before the stall must not have reached the destination.
    EXPECT_EQ(files::read(out / "keep.mp4"), "earlier");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"keep.mp4"});
}
}  // namespace
