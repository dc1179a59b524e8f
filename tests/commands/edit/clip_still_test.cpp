/*
 * Checks the small JPEG still that `edit_clip_still` makes for a video, and the `stills` map in
 * which `edit_get` names those already made. The tests ask for a still by a path relative to the
 * media directory, then look at the picture, the stills folder or the timeline's answer. A file
 * without a picture gives null, while a path that leaves the media directory fails.
 */
#include "edit_fixture.h"

#include <algorithm>
#include <fstream>

namespace velmora {

namespace fs = std::filesystem;

namespace {
struct ClipStillTest : EditFixture {
    fs::path media() const { return states.app->media_store->root(); }
    // What the stills folder holds: finished stills and any temporary left behind.
    std::vector<std::string> stills_folder() const {
        // A folder not yet created counts as empty, so a test can ask before any still was made.
        std::vector<std::string> names;
        if (fs::exists(media() / "stills"))
            for (const auto& entry : fs::directory_iterator(media() / "stills"))
                names.push_back(entry.path().filename().string());
        return names;
    }
};
TEST_F(ClipStillTest, IsASmallPictureOfTheVideoMadeOncePerFile) {
    const std::string video = stored(media_samples::coloured("red", 440));  // 320 × 180
    const Json still = ok("edit_clip_still", {{"path", video}});
    ASSERT_TRUE(still.is_string()) << still;
    const std::string path = still;
    EXPECT_TRUE(path.starts_with("stills/") && path.ends_with(".jpg")) << path;

    const Frame frame = frame_at(media() / path, 0);
    // 320 × 180 scaled by 0.8, which keeps the 16:9 shape.
    EXPECT_EQ(frame.width, 256);
    EXPECT_EQ(frame.height, 144);
    // Channel 0 is red and 2 is blue, averaged over the whole frame; video and JPEG coding shift
    // colours a little, so the limits are loose.
    EXPECT_GT(frame.mean(0, 0, 0, 1, 1), 200) << "not the video's red picture";
    EXPECT_LT(frame.mean(2, 0, 0, 1, 1), 60);

    const auto made = fs::last_write_time(media() / path);
    EXPECT_EQ(ok("edit_clip_still", {{"path", video}}), still);
    EXPECT_EQ(fs::last_write_time(media() / path), made) << "made again";

    // Another file gets its own still.
    const Json other = ok("edit_clip_still", {{"path", stored(media_samples::pattern())}});
    ASSERT_TRUE(other.is_string());
    EXPECT_NE(other, still);
    const auto names = stills_folder();
    // frame_at left its raw .frame.rgb file beside the first still, so names are counted by their
    // ending and not by the folder's size.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".jpg"); }), 2);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".part"); }))
        << "a temporary was left behind";
}

TEST_F(ClipStillTest, FilesWithoutAPictureHaveNone) {
    std::ofstream(media() / "notes.mp4") << "not a video";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"sound only", stored(media_samples::tone(440))},
        {"not a video", "notes.mp4"},
        {"missing", "upload/absent.mp4"},
        {"a remote address", "https://cdn.invalid/clip.mp4"},
    };
    for (const auto& [what, path] : cases) EXPECT_EQ(ok("edit_clip_still", {{"path", path}}), nullptr) << what;
    EXPECT_TRUE(stills_folder().empty()) << "a temporary was left behind";
}

TEST_F(ClipStillTest, TheTimelineNamesThePictureStillsAlreadyMade) {
    const std::string made = stored(media_samples::coloured("red", 440));
    const std::string not_yet = stored(media_samples::pattern());
    const std::string sound = stored(media_samples::tone(440));
    const Json still = ok("edit_clip_still", {{"path", made}});
    ASSERT_TRUE(still.is_string());
    ok("edit_clip_still", {{"path", sound}});
    const std::string p = make_project();
    save(p,
         Json::array({clip(made, 0, 0), clip(made, 0, 5), clip(not_yet, 0, 10), clip(sound, 1, 0, {{"kind", "audio"}}),
                      clip("../velmora.db", 0, 15), clip("https://cdn.invalid/clip.mp4", 0, 20)}));

    // The map has one entry for `made` though two clips use it. The sound file was asked for but
    // has no still, and the paths outside the media directory are passed over without failing the
    // load.
    EXPECT_EQ(ok("edit_get", {{"projectId", p}})["stills"], Json({{made, still}}));
    EXPECT_EQ(stills_folder().size(), 1u) << "loading the timeline made a still";
    const Json later = ok("edit_clip_still", {{"path", not_yet}});
    EXPECT_EQ(ok("edit_get", {{"projectId", p}})["stills"], Json({{made, still}, {not_yet, later}}));
}

TEST_F(ClipStillTest, PathsOutsideTheMediaDirectoryAreRefused) {
    // The link itself lies inside the media directory but leads to the database outside it, so a
    // check of the written path alone would let it through.
    fs::create_symlink(states.app->media_store->root().parent_path() / "velmora.db", media() / "link.mp4");
    for (const std::string path : {"../velmora.db", "/etc/hostname", "link.mp4", ""})
        EXPECT_EQ(fails("edit_clip_still", {{"path", path}})["code"], "E_PATH") << path;
}

}  // namespace

}  // namespace velmora
