/*
 * Checks how selected takes leave the program: export_takes writes the files of a whole episode
 * into a directory, and save_take_file writes one take to a named destination. TakeExport works on
 * seeded rows and media files, and looks at the file names, the counts and the overwriting.
 * TakeDownload adds a local service process shared by its tests: uploaded() puts a file there,
 * inject() changes the answer to the next download, and the tests then check that the destination
 * holds either the complete new content or its old one.
 */
#include "cloud/base64.h"
#include "commands/export/take_download.h"
#include "core/app_error.h"
#include "export_fixture.h"
#include "support/devcloud_process.h"

#include <chrono>
#include <httplib.h>

namespace velmora {

namespace {
class TakeExport : public ExportFixture {
protected:
    // Exports into the same directory on each call, so a second run() in a test meets the files of
    // the first.
    Json run() { return ok("export_takes", {{"episodeId", episode}, {"dir", out.path().string()}}); }

    std::string project = seed::project(pool());
    std::string episode = seed::episode(pool(), project, 1);
    std::string task = seed::task(pool(), project);
};

TEST_F(TakeExport, SelectedTakesAreNumberedByCreationTime) {
    const std::string tenth = seed::shot(pool(), episode, 2, 10);
    seed::take(pool(), tenth, task, project + "/1.mp4", 1);
    const std::string second = seed::take(pool(), tenth, task, project + "/2.mp4", 2);
    seed::take(pool(), tenth, task, project + "/3.mp4", 3);
    media_file(project + "/2.mp4", "second take");
    seed::select(pool(), tenth, second);

    const std::string twins = seed::shot(pool(), episode, 1, 11);
    // Both takes of this shot have time 5, and the expected name says take2 for the one seeded
    // first. That fits counting the takes not later than the selected one, itself included;
    // counting just the earlier ones and adding one would give take1.
    const std::string early = seed::take(pool(), twins, task, project + "/early.mp4", 5);
    seed::take(pool(), twins, task, project + "/other.mp4", 5);
    media_file(project + "/early.mp4", "same millisecond");
    seed::select(pool(), twins, early);

    const std::string lost = seed::shot(pool(), episode, 1, 12);
    seed::select(pool(), lost, seed::take(pool(), lost, task, project + "/gone.mp4", 1));
    const std::string remote = seed::shot(pool(), episode, 1, 13);
    seed::select(pool(), remote, seed::take(pool(), remote, task, "https://cdn.example/r.mp4", 1));
    seed::shot(pool(), episode, 1, 14);  // no selected take

    // Exported are shots 10 and 11. Skipped are shot 12, whose file was never written, and shot 13
    // with its remote address. Shot 14 has no selection and appears in neither count.
    EXPECT_EQ(run(), Json({{"exported", 2}, {"skipped", 2}}));
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"E01_S01_C11_take2.mp4", "E01_S02_C10_take2.mp4"}));
    EXPECT_EQ(files::read(out / "E01_S02_C10_take2.mp4"), "second take");

    // The stored file changes while the take and its number stay the same, so the second export
    // has to replace the file of that name.
    media_file(project + "/2.mp4", "regenerated");
    run();
    EXPECT_EQ(files::read(out / "E01_S02_C10_take2.mp4"), "regenerated");
}

TEST_F(TakeExport, FailuresAndEmptyEpisodes) {
    EXPECT_EQ(run(), Json({{"exported", 0}, {"skipped", 0}}));
    EXPECT_TRUE(listing(out.path()).empty());
    EXPECT_EQ(fails("export_takes", {{"episodeId", "nope"}, {"dir", out.path().string()}}),
              Json({{"code", "E_NOT_FOUND"}, {"detail", "row not found"}}));
    EXPECT_EQ(fails("export_takes", {{"episodeId", episode}, {"dir", (out / "no").string()}}),
              Json({{"code", "E_PARAM"}, {"detail", "export dir does not exist"}}));
}

// Remote takes come from the stand-in cloud service: a file uploaded there is served without
// a token at the URL the upload answers, and injected faults give the other answers.
class TakeDownload : public ExportFixture {
protected:
    // One process serves the whole suite, so rules and files of one test could reach the next.
    // SetUp therefore posts a reset before each test.
    static void SetUpTestSuite() { cloud_ = std::make_unique<test_support::DevcloudProcess>(); }
    static void TearDownTestSuite() { cloud_.reset(); }
    void SetUp() override { cloud().post_control("reset"); }
    void TearDown() override { cloud().post_control("release"); }

    static test_support::DevcloudProcess& cloud() { return *cloud_; }

    // The URL at which the service serves `bytes` as a file named `name`.
    static std::string uploaded(const std::string& name, const std::string& bytes) {
        const Json user = cloud().post_control(
            "users", {{"email", "director@example.com"}, {"password", "password-1"}, {"tokens", true}});
        httplib::Client client("127.0.0.1", cloud().port());
        client.set_bearer_token_auth(user["tokens"]["access_token"].get<std::string>());
        const Json body = {{"filename", name}, {"data_base64", cloud::base64_encode(bytes)}};
        const auto res = client.Post(cloud().base_url().substr(cloud().origin().size()) + "/v1/upload", body.dump(),
                                     "application/json");
        // Throws because a method that returns a value cannot use the ASSERT macros; the exception
        // fails the calling test.
        if (!res || res->status != 200) throw std::runtime_error("upload failed");
        return Json::parse(res->body)["url"];
    }
    // The next download of an uploaded file is answered by this rule instead.
    static void inject(Json rule) {
        // The rule is taken by value, so the caller's copy, such as a row of the case table, stays
        // without these two keys.
        rule["method"] = "GET";
        rule["path"] = "/files/*";
        cloud().post_control("inject", rule);
    }

private:
    static inline std::unique_ptr<test_support::DevcloudProcess> cloud_;
};

TEST_F(TakeDownload, StoredTakesAreCopiedAndRemoteOnesDownloaded) {
    media_file("p/takes/t.mp4", "stored take");
    EXPECT_EQ(ok("save_take_file", {{"filePath", "p/takes/t.mp4"}, {"destPath", (out / "a.mp4").string()}}), Json());
    EXPECT_EQ(files::read(out / "a.mp4"), "stored take");

    // Larger than any one piece of the transfer, so it arrives in many.
    std::string video(3'000'000, '\0');
    // The pattern repeats every 251 bytes: 0, 138, 25 and so on. 251 is prime, so blocks of a
    // power of two never line up with it, and a piece lost, repeated or put in the wrong place
    // changes the content. A shift of 4096 bytes, for example, moves the pattern by 80.
    for (size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i * 7919 % 251);
    // More than 4,000,000 bytes stand here before 3,000,000 arrive, so writing over the old file
    // without cutting it would leave a tail.
    files::write(out / "b.mp4", "an earlier, longer file of that name" + std::string(4'000'000, 'x'));
    EXPECT_EQ(ok("save_take_file", {{"filePath", uploaded("take.mp4", video)}, {"destPath", (out / "b.mp4").string()}}),
              Json());
    EXPECT_EQ(files::read(out / "b.mp4"), video);
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"a.mp4", "b.mp4"})) << "no temporary file is left behind";
}

TEST_F(TakeDownload, FailuresLeaveTheDestinationAsItWas) {
    const auto keep = out / "keep.mp4";
    files::write(keep, "earlier");
    const std::string url = uploaded("take.mp4", "remote take");
    const struct {
        const char* name;
        std::string from;
        Json rule;  // answers the download instead of the file, when given
        Json error;
    } cases[] = {
        {"missing stored file", "p/none.mp4", nullptr, {{"code", "E_NOT_FOUND"}, {"detail", "take file"}}},
        {"stored path leaving the media directory",
         "../velmora.db",
         nullptr,
         {{"code", "E_IO"}, {"detail", "bad media path: ../velmora.db"}}},
        {"not found",
         url,
         {{"status", 404}, {"body", {{"code", "E_NOT_FOUND"}}}},
         {{"code", "E_IO"}, {"detail", "download 404 Not Found"}}},
        {"server error",
         url,
         {{"status", 503}, {"body", Json::object()}},
         {{"code", "E_IO"}, {"detail", "download 503 Service Unavailable"}}},
        {"status without a phrase",
         url,
         {{"status", 599}, {"body", Json::object()}},
         {{"code", "E_IO"}, {"detail", "download 599 <unknown status code>"}}},
        {"connection dropped", url, {{"drop", true}}, {{"code", "E_IO"}}},
        {"unknown file", url + "x", nullptr, {{"code", "E_IO"}, {"detail", "download 404 Not Found"}}},
        {"scheme other than http", "httpx://127.0.0.1/take", nullptr, {{"code", "E_IO"}}},
        {"nothing listening", "http://127.0.0.1:1/refused", nullptr, {{"code", "E_IO"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the command, since the rule answers the next download. A null rule
        // leaves the service to answer by itself, as for the unknown file.
        if (!c.rule.is_null()) inject(c.rule);
        Json error = fails("save_take_file", {{"filePath", c.from}, {"destPath", keep.string()}});
        // Cases without a detail fail with a message the test does not pin down, so just the code
        // is compared for them.
        if (!c.error.contains("detail")) error.erase("detail");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(files::read(keep), "earlier");
    }
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"keep.mp4"}) << "no temporary file is left behind";
}

TEST_F(TakeDownload, StalledTransferIsGivenUp) {
    const std::string url = uploaded("take.mp4", "remote take");
    files::write(out / "keep.mp4", "earlier");
    inject({{"hold", true}});
    try {
        // Called directly, not through the command, to pass a stall limit of 500 ms and keep the
        // test short.
        export_::download_to(url, out / "keep.mp4", std::chrono::milliseconds(500));
        FAIL() << "a stalled download must fail";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.code(), "E_IO");
        EXPECT_NE(e.detail().find("stalled"), std::string::npos) << e.detail();
    }
    EXPECT_EQ(files::read(out / "keep.mp4"), "earlier");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"keep.mp4"});
}
}  // namespace

}  // namespace velmora
