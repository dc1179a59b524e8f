/*
 * Runs the export_srt command on seeded episodes and compares the subtitle file byte for byte,
 * then has ffmpeg or ffprobe read some of the results back. The tests seed an episode and its
 * shots, call run() and check the reported cue count against the file, which is named after the
 * episode number. Shot lengths add up to the cue times, so a shot without a cue still moves the
 * cues after it.
 */
#include "export_fixture.h"
#include "support/devcloud_process.h"

namespace velmora {

namespace {
const fs::path kGolden = fs::path(__FILE__).parent_path() / "golden";

class SrtExport : public ExportFixture {
protected:
    Json run(const std::string& episode, const fs::path& where) {
        return ok("export_srt", {{"episodeId", episode}, {"dir", where.string()}});
    }
    std::string project = seed::project(pool());
};

TEST_F(SrtExport, MatchesTheGoldenFileAndFfmpegReadsIt) {
    const std::string episode = seed::episode(pool(), project, 3);
    // Inserted out of board order: the cues follow order_key.
    seed::shot(pool(), episode, 2, 6, 3707, "Long");
    seed::shot(pool(), episode, 1, 2, 6, "  你好\nworld  ");
    seed::shot(pool(), episode, 1, 1, 4);
    seed::shot(pool(), episode, 1, 3, 5, "Bye");
    // A length of 0 still makes a cue. The four counted are 你好, Bye, Zero and Long; the shot
    // without text and the one holding just whitespace, U+3000 included, make none.
    seed::shot(pool(), episode, 2, 4, 0, "Zero");
    seed::shot(pool(), episode, 2, 5, 3, " \n\t\u3000");

    EXPECT_EQ(run(episode, out.path()), Json({{"srt", (out / "E03.srt").string()}, {"subtitles", 4}}));
    EXPECT_EQ(files::read(out / "E03.srt"), files::read(kGolden / "E03.srt"));

    const auto read =
        test_support::run_command({"ffmpeg", "-v", "error", "-i", (out / "E03.srt").string(), "-f", "srt", "-"});
    ASSERT_EQ(read.exit_code, 0) << read.output;
    // In board order the lengths are 4, 6, 5, 0, 3 and 3707 seconds, so Long runs from 18 to 3725
    // seconds, which is 01:02:05,000. That end time comes out only if the shots without a cue are
    // counted too.
    for (const char* text : {"你好", "world", "Bye", "Long", "01:02:05,000"})
        EXPECT_NE(read.output.find(text), std::string::npos) << text << " in\n" << read.output;
}

TEST_F(SrtExport, HoursGrowPastTwoDigits) {
    const std::string episode = seed::episode(pool(), project, 123);
    // 360000 seconds are 100 * 3600, the shortest length that needs a third hour digit.
    seed::shot(pool(), episode, 1, 1, 360000, "a hundred hours");
    run(episode, out.path());
    EXPECT_EQ(files::read(out / "E123.srt"), "1\n00:00:00,000 --> 100:00:00,000\na hundred hours\n\n");
}

TEST_F(SrtExport, EpisodeWithoutDialogueWritesAnEmptyFileAndReplacesTheOldOne) {
    const std::string episode = seed::episode(pool(), project, 1);
    const std::string shot = seed::shot(pool(), episode, 1, 1, 5, "Hi");
    EXPECT_EQ(run(episode, out.path())["subtitles"], 1);
    // With its text gone the episode exports to the same name again: the old file must end up
    // empty, not be kept or deleted.
    seed::exec(pool(), "UPDATE shot SET dialogue=NULL WHERE id=?", {shot});
    EXPECT_EQ(run(episode, out.path())["subtitles"], 0);
    EXPECT_EQ(files::read(out / "E01.srt"), "");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"E01.srt"});
}

TEST_F(SrtExport, RefusesAMissingEpisodeOrDirectory) {
    const std::string episode = seed::episode(pool(), project, 1);
    files::write(out / "plain.txt", "x");
    const Json no_dir = {{"code", "E_PARAM"}, {"detail", "export dir does not exist"}};
    for (const std::string bad : {(out / "missing").string(), (out / "plain.txt").string(), std::string()})
        EXPECT_EQ(fails("export_srt", {{"episodeId", episode}, {"dir", bad}}), no_dir) << bad;
    // Both arguments are bad here and the episode is the one reported, so it has to be looked up
    // before the directory is judged.
    EXPECT_EQ(fails("export_srt", {{"episodeId", "nope"}, {"dir", (out / "missing").string()}}),
              Json({{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
    fs::create_directory_symlink(out.path(), out / "link");
    EXPECT_EQ(run(episode, out / "link")["subtitles"], 0);
    EXPECT_FALSE(fs::exists(out / "missing"));
}
// A blank line ends a cue in SubRip: inside one shot's dialogue it would start a cue of its
// own. A shot whose length is negative adds no time and no cue.
TEST_F(SrtExport, BlankDialogueLinesAndNegativeLengthsCannotBreakTheCues) {
    const std::string episode = seed::episode(pool(), project, 1);
    // Three of the six lines are dropped: the empty one, the one with just \r and the one with a
    // space and a tab. The line "second" keeps its \r.
    seed::shot(pool(), episode, 1, 1, 4, "first\n\nsecond\r\n\r\n \t\nthird");
    seed::shot(pool(), episode, 1, 2, -3, "never");
    // Starts at 4 seconds and ends at 9. If the -3 before it were added, this cue would start at
    // 1, inside the first one.
    seed::shot(pool(), episode, 1, 3, 5, "after");

    EXPECT_EQ(run(episode, out.path())["subtitles"], 2);
    EXPECT_EQ(files::read(out / "E01.srt"),
              "1\n00:00:00,000 --> 00:00:04,000\nfirst\nsecond\r\nthird\n\n"
              "2\n00:00:04,000 --> 00:00:09,000\nafter\n\n");
    const auto read = test_support::run_command(
        {"ffprobe", "-v", "error", "-show_entries", "packet=pts", "-of", "csv=p=0", (out / "E01.srt").string()});
    ASSERT_EQ(read.exit_code, 0) << read.output;
    EXPECT_EQ(read.output, "0\n4000\n") << "a reader sees the two cues";
}

// A dialogue line that reads like a timing line, with or without a number line before it,
// stays text inside its cue: a reader sees exactly the cues the export reports.
TEST_F(SrtExport, DialogueThatLooksLikeATimingLineStartsNoCue) {
    const std::string forged = "00:00:01,000 --> 00:00:02,000";
    // Both hyphens of an arrow become U+2011, which looks alike but is not the "-->" a SubRip
    // reader searches for. In "--->" the two hyphens next to ">" change and the first one stays.
    const std::string shown = "00:00:01,000 \u2011\u2011> 00:00:02,000";
    const struct {
        std::string dialogue, text;
    } cases[] = {
        {"7\n" + forged + "\ninjected", "7\n" + shown + "\ninjected"},
        {forged, shown},
        {"a --> b --->c", "a \u2011\u2011> b -\u2011\u2011>c"},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string episode = seed::episode(pool(), project, ++number);
        const fs::path file = out / ("E0" + std::to_string(number) + ".srt");
        seed::shot(pool(), episode, 1, 1, 4, c.dialogue);
        seed::shot(pool(), episode, 1, 2, 5, "after");
        EXPECT_EQ(run(episode, out.path())["subtitles"], 2) << c.dialogue;
        EXPECT_EQ(files::read(file),
                  "1\n00:00:00,000 --> 00:00:04,000\n" + c.text + "\n\n2\n00:00:04,000 --> 00:00:09,000\nafter\n\n");
        const auto read = test_support::run_command(
            {"ffprobe", "-v", "error", "-show_entries", "packet=pts", "-of", "csv=p=0", file.string()});
        ASSERT_EQ(read.exit_code, 0) << read.output;
        EXPECT_EQ(read.output, "0\n4000\n") << c.dialogue;
    }
}
}  // namespace

}  // namespace velmora
