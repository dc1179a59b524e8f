/*
 * Runs the style, upload, image download and event code against one cloud process shared by the
 * whole suite. The constructor resets that process and clears the tokens, so a test starts signed
 * out and calls sign_in() once it needs an account. Tests then compare three places: the command's
 * reply, the local database and the cloud's journal of requests. Odd or failing replies are
 * injected through the control route just before the command that should meet them. Image sizes
 * are checked on the bytes the cloud stored, by a small header reader.
 */
#include "cloud/base64.h"
#include "core/file_bytes.h"
#include "secure/tokens.h"
#include "services/settings.h"
#include "support/devcloud_process.h"
#include "support/production_fixture.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace velmora {

namespace {
// Production commands that reach the cloud service, against a real velmora-devcloud.
class WithCloud : public ProductionFixture {
protected:
    // The process is started once for the suite and not once per test. Whatever a test changes on
    // it lasts until the next reset in the constructor.
    static void SetUpTestSuite() { cloud_ = std::make_unique<test_support::DevcloudProcess>(); }
    static void TearDownTestSuite() { cloud_.reset(); }

    // Runs for each test, since the cloud outlives them all: users, journal and injected replies
    // of an earlier test must not leak into this one. The tokens are cleared because some tests
    // depend on being signed out.
    WithCloud() {
        cloud().post_control("reset");
        settings::set(*states.app->pool, "server_base_url", cloud().base_url());
        secure::clear_tokens();
    }

    test_support::DevcloudProcess& cloud() { return *cloud_; }

    // Lets the control route create the user and hand out tokens, then stores them directly, so
    // these tests do not depend on the login command.
    void sign_in() {
        Json r = cloud().post_control(
            "users", {{"email", "director@example.com"}, {"password", "password-1"}, {"tokens", true}});
        secure::save_tokens({r["tokens"]["access_token"], r["tokens"]["refresh_token"]});
    }

    // Journal entries for one route ("POST /api/v1/upload").
    Json requests(const std::string& method, const std::string& route) {
        // Both method and route must match exactly. The entries keep the journal's order, which
        // lets callers use an index or back() for the latest.
        Json out = Json::array();
        for (const auto& e : cloud().journal())
            if (e["method"] == method && e["route"] == route) out.push_back(e);
        return out;
    }

    std::string media(const std::string& relative, const std::string& bytes) {
        const auto path = states.app->media_store->root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return relative;
    }

    // Initialised after the base fixture but before the constructor's body, so both exist before
    // the service's address is set and the tokens are cleared. The project must be declared first,
    // as the asset is made in it.
    std::string project = make_project();
    std::string asset = make_asset(project, "character", "Lin");

private:
    static inline std::unique_ptr<test_support::DevcloudProcess> cloud_;
};

// Turns a path under the base URL into the route as journalled, by cutting the origin off the base
// URL. If the base is the origin plus "/api", then "/v1/upload" gives "/api/v1/upload".
std::string api(const test_support::DevcloudProcess& c, const std::string& path) {
    return c.base_url().substr(c.origin().size()) + path;
}

TEST_F(WithCloud, StylesAreSyncedIntoTheLocalCopy) {
    // A row the service does not know. It survives the signed-out call and must be gone after the
    // real sync, which shows that a sync replaces the copy and does not merge into it.
    exec("INSERT INTO style_cache (id, name, prompt) VALUES ('old', 'Old', 'x')");
    // Signed out: the copy stays as it is.
    EXPECT_EQ(ok("styles_sync"), ok("styles_list"));
    EXPECT_EQ(ok("styles_list").size(), 1u);

    sign_in();
    OJson synced = ordered("styles_sync");
    ASSERT_EQ(synced.size(), 3u);
    // The order of the keys is part of the check, hence the ordered reply here, where the other
    // tests use a plain one.
    EXPECT_EQ(keys(synced[0]), (std::vector<std::string>{"id", "name", "prompt", "image_url"}));
    std::vector<std::string> ids;
    for (const auto& s : synced) ids.push_back(s["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"sty_cinematic", "sty_anime", "sty_ink"}));
    EXPECT_EQ(synced[2]["image_url"], "");
    // Passing through text turns the ordered JSON into the plain type, so that it can be compared
    // with the list command's reply.
    EXPECT_EQ(Json::parse(synced.dump()), ok("styles_list"));
    // The position in the catalogue, counted from 0: the third style gets 2.
    EXPECT_EQ(row("SELECT sort_order FROM style_cache WHERE id = 'sty_ink'")["sort_order"], 2);
    // The minimum covers all rows: one row without a sync time would pull it down to 0.
    EXPECT_GT(row("SELECT MIN(synced_at) AS t FROM style_cache")["t"].get<int64_t>(), 0);
}

TEST_F(WithCloud, OddCatalogueRepliesAreHandled) {
    sign_in();
    ok("styles_sync");
    // The cases build on each other, each starting from the copy the one before left. A reply
    // without an items array leaves the copy alone, but a valid empty array clears it. In the
    // third case the entry with an empty id and the one that is no object are skipped, and the
    // second "a" takes its later place, giving b, a, z.
    struct Case {
        Json body;
        std::vector<std::string> ids;  // the local copy afterwards
    } cases[] = {
        {{{"styles", Json::array()}}, {"sty_cinematic", "sty_anime", "sty_ink"}},
        {{{"items", "none"}}, {"sty_cinematic", "sty_anime", "sty_ink"}},
        {{{"items",
           {{{"id", "a"}, {"name", 5}, {"prompt", "pa"}},
            {{"id", ""}, {"name", "skipped"}},
            "not an object",
            {{"id", "b"}, {"name", "B"}},
            {{"id", "a"}, {"name", "A2"}},
            {{"id", "z"}, {"name", "Z"}}}}},
         {"b", "a", "z"}},
        {{{"items", Json::array()}}, {}},
    };
    for (const auto& c : cases) {
        cloud().post_control("inject", {{"method", "GET"}, {"path", "*/v1/styles"}, {"status", 200}, {"body", c.body}});
        std::vector<std::string> ids;
        for (const auto& s : ok("styles_sync")) ids.push_back(s["id"]);
        EXPECT_EQ(ids, c.ids) << c.body.dump();
    }
    cloud().post_control("inject",
                         {{"method", "GET"}, {"path", "*/v1/styles"}, {"status", 500}, {"body", Json::object()}});
    // A server error does not fail the command: it returns the local copy, which the last case
    // above left empty.
    EXPECT_EQ(ok("styles_sync"), Json::array());
}

TEST_F(WithCloud, DuplicateStyleIdsKeepTheLaterOnesPlace) {
    sign_in();
    cloud().post_control(
        "inject",
        {{"method", "GET"},
         {"path", "*/v1/styles"},
         {"status", 200},
         {"body",
          {{"items", {{{"id", "a"}, {"name", 5}}, {{"id", "b"}, {"name", "B"}}, {{"id", "a"}, {"name", "A2"}}}}}}});
    // Read in order, the first "a" is superseded by the third entry, so "b" comes first and "a"
    // follows with the name "A2". The fields the entry lacks come back as empty strings, not as
    // null.
    Json styles = ok("styles_sync");
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0]["id"], "b");
    EXPECT_EQ(styles[1], (Json{{"id", "a"}, {"name", "A2"}, {"prompt", ""}, {"image_url", ""}}));
}

TEST_F(WithCloud, UploadedReferenceImagesAreRecordedByTheirUrl) {
    TempDir user_files;  // the user's images live apart from the data directory
    sign_in();
    // The hex escape ends at the P, which is no hex digit, so this is the single byte 0x89
    // followed by plain text. That byte also makes the content invalid as UTF-8, so it tests that
    // raw bytes survive the trip.
    const std::string png = "\x89PNG-bytes";
    Json a = ok("asset_add_ref_image_data", {{"assetId", asset}, {"dataBase64", cloud::base64_encode(png)}});
    Json refs = Json::parse(a["ref_images"].get<std::string>());
    ASSERT_EQ(refs.size(), 1u);
    const std::string url = refs[0]["path"];
    // The name "image.png" is the default for data that comes without a filename.
    EXPECT_TRUE(url.starts_with(cloud().origin() + "/files/") && url.ends_with("/image.png")) << url;
    // An uploaded image is recorded without a hash, and the first image of an asset becomes its
    // primary one. The view stays null unless the caller gives one.
    EXPECT_EQ(refs[0]["sha256"], "");
    EXPECT_EQ(refs[0]["primary"], true);
    EXPECT_EQ(refs[0]["view"], nullptr);

    // Placed in a subdirectory to show that only the last part of the path, "photo.webp", is sent
    // as the filename.
    const auto file = user_files / "a" / "photo.webp";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "webp";
    a = ok("asset_upload_ref_image", {{"assetId", asset}, {"filePath", file.string()}, {"view", "side"}});
    refs = Json::parse(a["ref_images"].get<std::string>());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_TRUE(refs[1]["path"].get<std::string>().ends_with("/photo.webp"));
    EXPECT_EQ(refs[1]["view"], "side");

    ok("asset_add_ref_image_data", {{"assetId", asset}, {"dataBase64", "Zm9v"}, {"filename", "edited.jpg"}});
    // One upload per command and in the order of the calls, so the indexes below line up with the
    // three images.
    Json uploads = requests("POST", api(cloud(), "/v1/upload"));
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0]["body"]["filename"], "image.png");
    EXPECT_EQ(uploads[0]["body"]["data_base64"], cloud::base64_encode(png));
    EXPECT_EQ(uploads[1]["body"]["filename"], "photo.webp");
    EXPECT_EQ(uploads[2]["body"]["filename"], "edited.jpg");

    // The uploaded bytes come back through the image data command.
    EXPECT_EQ(ok("fetch_image_data", {{"url", url}}), cloud::base64_encode(png));
}

// The failures are met in turn: no sign-in, an unknown asset, an unreadable file and a reply
// without a URL. Only the last may reach the upload route, so the asset and the file must be
// checked before anything is sent.
TEST_F(WithCloud, UploadFailuresWriteNothing) {
    TempDir user_files;  // the user's images live apart from the data directory
    const auto file = user_files / "cover.png";
    std::ofstream(file) << "png";
    EXPECT_EQ(fails("asset_upload_ref_image", {{"assetId", asset}, {"filePath", file.string()}}),
              (Json{{"code", "E_NOT_LOGGED_IN"}, {"detail", "login required"}}));
    sign_in();
    EXPECT_EQ(fails("asset_upload_ref_image", {{"assetId", "missing"}, {"filePath", file.string()}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
    EXPECT_EQ(
        fails("asset_upload_ref_image", {{"assetId", asset}, {"filePath", (user_files / "none.png").string()}})["code"],
        "E_IO");
    // The status is a success but the body is empty. Without a URL there is nothing to record, so
    // the command must report an error instead of adding an empty image.
    cloud().post_control("inject",
                         {{"method", "POST"}, {"path", "*/v1/upload"}, {"status", 200}, {"body", Json::object()}});
    EXPECT_EQ(fails("asset_add_ref_image_data", {{"assetId", asset}, {"dataBase64", "Zm9v"}}),
              (Json{{"code", "E_SERVER"}, {"detail", "no url in response"}}));
    // Just the injected exchange: the three failures before it sent no upload.
    EXPECT_EQ(requests("POST", api(cloud(), "/v1/upload")).size(), 1u);
    // The asset is still at its first version, so none of the failures changed it.
    EXPECT_EQ(ok("asset_get", {{"id", asset}})["head_version"], 1);
}

TEST_F(WithCloud, ImageUploadAndRemoteImageData) {
    TempDir user_files;  // the user's images live apart from the data directory
    sign_in();
    const auto file = user_files / "x" / "cover.png";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "cover";
    const std::string url = ok("upload_image_cloud", {{"filePath", file.string()}});
    EXPECT_TRUE(url.ends_with("/cover.png")) << url;
    // This command only returns the URL. Unlike the asset commands it records nothing, and the
    // asset keeps its version.
    EXPECT_EQ(ok("asset_get", {{"id", asset}})["head_version"], 1);

    EXPECT_EQ(ok("fetch_image_data", {{"url", url}}), cloud::base64_encode("cover"));
    EXPECT_EQ(fails("fetch_image_data", {{"url", cloud().origin() + "/files/none/x.png"}}),
              (Json{{"code", "E_NETWORK"}, {"detail", "download failed"}}));
    // Begins with "http" but is no URL. It must end as a network error like any failed download.
    EXPECT_EQ(fails("fetch_image_data", {{"url", "httpfoo"}})["code"], "E_NETWORK");
    // Downloads never carry the account's token.
    for (const auto& e : cloud().journal())
        if (e["method"] == "GET") EXPECT_EQ(e["token"], nullptr) << e["path"];
}

// An image's type ("png", "jpeg", "gif") and size, read from its header.
struct ImageHeader {
    std::string type;
    int width = 0, height = 0;
    // Lets a test compare type, width and height in one step. A default-made header, with an empty
    // type and 0 by 0, stands for bytes that were not recognised.
    bool operator==(const ImageHeader&) const = default;
};

// PNG keeps width and height as 4-byte big-endian numbers at bytes 16 and 20, each read here as
// two 16-bit halves: 4096 is 00 00 10 00, so 0 << 16 | 0x1000. GIF keeps them as 2-byte
// little-endian numbers at bytes 6 and 8. JPEG has no fixed place for them, so its segments are
// walked. Bytes are read with at(), so a header that is cut short throws and is not read past its
// end.
ImageHeader read_header(const std::string& b) {
    // The cast matters where char is signed: a byte such as 0x89 would otherwise turn negative and
    // spoil the shifts.
    const auto u = [&](size_t i) { return static_cast<unsigned char>(b.at(i)); };
    const auto be16 = [&](size_t i) { return u(i) << 8 | u(i + 1); };
    if (b.starts_with("\x89PNG")) return {"png", be16(16) << 16 | be16(18), be16(20) << 16 | be16(22)};
    if (b.starts_with("GIF8")) return {"gif", u(6) | u(7) << 8, u(8) | u(9) << 8};
    if (!b.starts_with("\xFF\xD8")) return {};
    // JPEG: the segments up to the first start of frame (any SOFn but DHT, JPG and DAC).
    for (size_t at = 2; at + 9 < b.size(); at += 2 + be16(at + 2)) {
        // The walk starts at 2, behind the two opening bytes. At each step "at" is on a segment's
        // 0xFF, the marker follows, and the length after it counts its own two bytes but not the
        // marker's, hence the step of 2 plus the length. In a start of frame the height sits at +5
        // and the width at +7, so the furthest byte read is +8, which the loop's bound keeps
        // inside the data.
        const int marker = u(at + 1);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {"jpeg", be16(at + 7), be16(at + 5)};
    }
    // No start of frame was found: the size stays 0 by 0, which matches none of the expected
    // headers.
    return {"jpeg"};
}

TEST_F(WithCloud, ImagesLongerThanTheLimitAreUploadedAsAScaledCopy) {
    TempDir user_files;
    sign_in();
    struct Case {
        std::string file;
        int width, height;
        std::string arrives_as;
        ImageHeader arrives;
    };
    // The longer side is brought down to 4096 and the other follows in proportion: 5000x2500 gives
    // 2500 * 4096 / 5000 = 2048, and for the strip 100 * 4096 / 5000 = 81.92 is rounded to 82. The
    // scaled GIF arrives as a PNG and its filename changes with it, while PNG and JPEG keep their
    // type. A side of exactly 4096 still fits.
    const std::vector<Case> cases = {
        {"wide.png", 5000, 2500, "wide.png", {"png", 4096, 2048}},
        {"tall.jpg", 2500, 5000, "tall.jpg", {"jpeg", 2048, 4096}},
        {"strip.gif", 5000, 100, "strip.png", {"png", 4096, 82}},
        {"fits.png", 4096, 100, "fits.png", {"png", 4096, 100}},
    };
    for (const auto& c : cases) {
        const auto file = user_files / c.file;
        // Draws a single frame of ffmpeg's test pattern at the wanted size; the file's extension
        // selects the format. The machine running the tests needs ffmpeg on its path.
        const auto made = test_support::run_command(
            {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=s=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":r=1", "-frames:v", "1",
             file.string()});
        ASSERT_EQ(made.exit_code, 0) << made.output;
        const std::string url = ok("upload_image_cloud", {{"filePath", file.string()}});
        EXPECT_TRUE(url.ends_with("/" + c.arrives_as)) << url;
        // The journal grows from case to case, so the last upload is the one that belongs to this
        // image.
        const Json upload = requests("POST", api(cloud(), "/v1/upload")).back();
        EXPECT_EQ(upload["body"]["filename"], c.arrives_as);
        // What the cloud stored, read back (the journal keeps only the start of a long body).
        const auto sent = cloud::base64_decode(ok("fetch_image_data", {{"url", url}}).get<std::string>());
        // Decoding may yield nothing, so this has to stop the test before the value is
        // dereferenced below.
        ASSERT_TRUE(sent) << c.file;
        EXPECT_EQ(read_header(*sent), c.arrives) << c.file;
        // An image that fits goes as it is.
        if (c.width == c.arrives.width) EXPECT_EQ(*sent, read_whole_file(file)) << c.file;
    }
}

TEST_F(WithCloud, FirstFrameIsUploadedForTheVideoRequest) {
    sign_in();
    const auto shot = make_shot(make_episode(project));
    const std::string id =
        ok("shot_generate", {{"shotId", shot}, {"overridePrompt", "go"}, {"firstFrameData", "Zmlyc3Q="}});
    Json request = Json::parse(row("SELECT request FROM gen_task WHERE id = ?", {id})["request"].get<std::string>());
    const std::string frame = request["first_frame"];
    // The frame arrives as bare data without a name, so the command supplies one. The request
    // stores the uploaded file's URL, not the data.
    EXPECT_TRUE(frame.ends_with("/firstframe.png")) << frame;
    EXPECT_EQ(ok("fetch_image_data", {{"url", frame}}), "Zmlyc3Q=");

    // Signed in this time, but the service fails the upload. The outcome is the same as without a
    // sign-in: the task is still created, with an empty first_frame.
    cloud().post_control("inject",
                         {{"method", "POST"}, {"path", "*/v1/upload"}, {"status", 500}, {"body", Json::object()}});
    const std::string second =
        ok("shot_generate", {{"shotId", shot}, {"overridePrompt", "go"}, {"firstFrameData", "Zmlyc3Q="}});
    EXPECT_EQ(
        Json::parse(
            row("SELECT request FROM gen_task WHERE id = ?", {second})["request"].get<std::string>())["first_frame"],
        "");
}

TEST_F(WithCloud, ProductionChangesPostEntityEvents) {
    sign_in();
    const auto id =
        ok("project_create", {{"input", {{"title", " Night "}, {"genre", "noir"}}}})["id"].get<std::string>();
    const auto episode = ok("episode_create", {{"projectId", id}, {"title", "E1"}})["id"].get<std::string>();
    const auto shot = make_shot(episode);
    ok("shot_update", {{"id", shot}, {"patch", {{"dialogue", "hi"}, {"scene_no", 2}}}});
    ok("project_archive", {{"id", id}, {"archived", true}});

    // An event carries what its command changed. The update lists the two patched fields and has
    // no title or parent, the created shot is titled by its number, and archiving is sent with
    // deleted set to true. The project's title arrives trimmed, " Night " as "Night".
    const std::vector<Json> expected = {
        {{"type", "project.create"},
         {"entity_id", id},
         {"parent_id", nullptr},
         {"title", "Night"},
         {"content", {{"genre", "noir"}, {"logline", nullptr}, {"title_en", nullptr}}},
         {"deleted", false}},
        {{"type", "episode.create"},
         {"entity_id", episode},
         {"parent_id", id},
         {"title", "E1"},
         {"content", {{"no", 1}}},
         {"deleted", false}},
        {{"type", "shot.create"},
         {"entity_id", shot},
         {"parent_id", episode},
         {"title", "镜1"},
         {"content", {{"scene_no", 1}, {"shot_no", 1}}},
         {"deleted", false}},
        {{"type", "shot.update"},
         {"entity_id", shot},
         {"parent_id", nullptr},
         {"title", ""},
         {"content", {{"dialogue", "hi"}, {"scene_no", 2}}},
         {"deleted", false}},
        {{"type", "project.archive"},
         {"entity_id", id},
         {"parent_id", nullptr},
         {"title", ""},
         {"content", {{"archived", true}}},
         {"deleted", true}},
    };
    // Events are posted from detached tasks: wait for them to arrive.
    Json events;
    // Waits at most 100 * 50 ms, about five seconds. Running out of time is no failure in itself:
    // the checks below then work on whatever has arrived.
    for (int i = 0; i < 100; ++i) {
        events = cloud().get_control("events")["events"];
        if (events.size() >= expected.size() + 1) break;  // the fixture's own project counts too
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Events are looked up by type and not by position, because detached tasks may deliver them in
    // any order. Every event of a wanted type is compared, so a second one about another entity
    // would fail as well.
    for (const auto& want : expected) {
        bool found = false;
        for (const auto& e : events) {
            const Json& got = e["event"];
            if (got["type"] != want["type"]) continue;
            found = true;
            for (const auto& [k, v] : want.items()) EXPECT_EQ(got[k], v) << want["type"] << " " << k;
        }
        // Without this, a type that never arrived would pass unnoticed, since the comparisons
        // above run only on a match.
        EXPECT_TRUE(found) << want["type"];
    }
}
}  // namespace

}  // namespace velmora
