/*
 * Checks how a length and the lack of sound are read out of ffmpeg's report text, then runs the
 * edit_import_media command on real files. The duration test works on plain strings; the others
 * get an application and a scratch directory from the fixture. A successful import returns a
 * duration and a file_path relative to the media store's root, which is where the copy is looked
 * for. An import needs an existing project, so each import test makes one first.
 */
#include "commands/edit/probe.h"
#include "edit_fixture.h"

#include <fstream>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using ImportTest = EditFixture;

TEST(DurationReport, ReadsTheFirstDurationAsHoursMinutesSeconds) {
    // Fields weigh 3600, 60 and 1 from the left, even when some are absent: "2" is 2 × 3600 = 7200
    // and "1:30" is 3600 + 30 × 60 = 5400. A field that is no number adds nothing, so "00:xx:04"
    // is 4.
    const std::vector<std::pair<std::string, double>> cases = {
        {"  Duration: 00:00:05.04, start: 0.000000, bitrate: 1 kb/s", 5.04},
        {"Duration: 01:02:03.5, start", 3723.5},
        {"Duration: N/A, bitrate: N/A", 0},
        {"Input #0, wav, from 'x':\n  no duration here", 0},
        {"Duration: 00:00:02.00, x\nDuration: 00:00:09.00, y", 2},
        {"Duration: 2", 7200},
        {"Duration: 1:30", 5400},
        {"Duration:  00 : 01 : 02.5 , start", 62.5},
        {"Duration: 00:xx:04", 4},
    };
    for (const auto& [report, seconds] : cases) EXPECT_DOUBLE_EQ(edit::parse_duration(report), seconds) << report;
}

// Only a file that ffmpeg reads and finds without sound is silent: one it cannot read is left
// for the render to fail on with ffmpeg's own words.
TEST_F(ImportTest, SilenceIsAFileReadWithoutASoundStream) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is probed.
    std::ofstream(scratch / "notes.mp4") << "not a video";
    const std::vector<std::pair<fs::path, bool>> cases = {
        {media_samples::coloured("red", 440), false},
        {media_samples::pattern(), true},
        {media_samples::tone(1000), false},
        {scratch / "notes.mp4", false},
        {scratch / "absent.mp4", false},
    };
    for (const auto& [file, silent] : cases) EXPECT_EQ(edit::is_silent(file), silent) << file;
    // A title that mentions audio names no stream.
    EXPECT_TRUE(edit::reports_silence("  Metadata:\n    title           : Audio: none\n  Stream #0:0: Video: h264"));
}

TEST_F(ImportTest, CopiesTheFileIntoTheProjectAndMeasuresIt) {
    const std::string p = make_project();
    const fs::path upper = scratch / "CLIP.MP4";
    fs::copy_file(media_samples::coloured("red", 440), upper);

    const Json first = ok("edit_import_media", {{"projectId", p}, {"srcPath", upper.string()}});
    // Importing one source twice must give two stored files, so that neither clip depends on the
    // other's copy.
    const Json second = ok("edit_import_media", {{"projectId", p}, {"srcPath", upper.string()}});
    const std::string path = first["file_path"];
    EXPECT_TRUE(path.starts_with(p + "/upload/")) << path;
    EXPECT_TRUE(path.ends_with(".mp4")) << path;
    EXPECT_NE(second["file_path"], first["file_path"]);
    EXPECT_NEAR(first["duration"].get<double>(), 2.0, 0.1);
    EXPECT_TRUE(fs::exists(states.app->media_store->root() / path));

    const fs::path tone = media_samples::tone(1000);
    const Json audio = ok("edit_import_media", {{"projectId", p}, {"srcPath", tone.string()}});
    EXPECT_NEAR(audio["duration"].get<double>(), 3.0, 0.05);
}

TEST_F(ImportTest, FilesWithoutADurationOrExtensionImportWithZero) {
    const std::string p = make_project();
    const fs::path notes = scratch / "notes";
    std::ofstream(notes) << "not media";
    const Json r = ok("edit_import_media", {{"projectId", p}, {"srcPath", notes.string()}});
    EXPECT_TRUE(r["file_path"].get<std::string>().ends_with(".bin"));
    EXPECT_EQ(r["duration"], 0.0);
}

TEST_F(ImportTest, RefusesAMissingSourceOrProject) {
    const std::string p = make_project();
    EXPECT_EQ(fails("edit_import_media", {{"projectId", p}, {"srcPath", (scratch / "missing.mp4").string()}})["code"],
              "E_IO");
    const fs::path sample = media_samples::tone(1000);
    // The sample exists, so only the project id can cause the refusal.
    const Json err = fails("edit_import_media", {{"projectId", "../../etc"}, {"srcPath", sample.string()}});
    EXPECT_EQ(err["code"], "E_NOT_FOUND");
    // Joined to the root unchecked, the id would lead here; the refusal must come before any
    // directory is made.
    EXPECT_FALSE(fs::exists(states.app->media_store->root() / ".." / ".." / "etc" / "upload"));
}
}  // namespace

}  // namespace velmora
