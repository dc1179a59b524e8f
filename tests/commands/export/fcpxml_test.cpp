/*
 * Runs the export_fcpxml command against a started application and checks what lands on disk. Each
 * case seeds shots and takes in the database and clip bytes in the media store, exports into the
 * separate directory `out`, then compares the reply, the document text and the directory listing.
 * The fixture seeds one project, episode 2 and one task before the body of a case runs, so
 * exported names begin with E02. A take can be seeded without its file, which is how cases get
 * missing and remote clips.
 */
#include "export_fixture.h"
#include "support/devcloud_process.h"

namespace velmora {

namespace {
// Derived from the path the compiler was given for this source, so if that path is relative the
// tests must run from the directory it is relative to.
const fs::path kGolden = fs::path(__FILE__).parent_path() / "golden";

class FcpxmlExport : public ExportFixture {
protected:
    // A shot with a selected take stored at `path` (written when bytes are given).
    std::string shot_with_take(int64_t scene, int64_t no, int64_t seconds, const std::string& path,
                               const std::optional<std::string>& bytes) {
        const std::string shot = seed::shot(pool(), episode, scene, no, seconds);
        // Without bytes the take row still names `path`, but nothing lies there.
        if (bytes) media_file(path, *bytes);
        // The shot number also serves as the take's created_at.
        seed::select(pool(), shot, seed::take(pool(), shot, task, path, no));
        return shot;
    }
    Json run() { return ok("export_fcpxml", {{"episodeId", episode}, {"dir", out.path().string()}}); }

    // The title holds all five characters that XML escapes. These initialisers run during
    // construction and in declaration order: the base class must have started the application, and
    // episode and task need the project's id.
    std::string project = seed::project(pool(), "Tom & \"Jerry's\" <Show>");
    std::string episode = seed::episode(pool(), project, 2);
    std::string task = seed::task(pool(), project);
};

// Five shots, two of them exportable: the second has no take, the fourth's file is missing and the
// fifth's take is a remote URL.
TEST_F(FcpxmlExport, MatchesTheGoldenFileIsWellFormedAndCopiesTheClips) {
    shot_with_take(1, 1, 5, project + "/a.mp4", "clip one");
    seed::shot(pool(), episode, 1, 2, 3);
    shot_with_take(2, 3, 7, project + "/b.mov", "clip three");
    shot_with_take(2, 4, 4, project + "/gone.mp4", std::nullopt);
    shot_with_take(3, 5, 2, "https://cdn.example/remote.mp4", std::nullopt);

    EXPECT_EQ(run(), Json({{"exported", 2}, {"fcpxml", (out / "E02.fcpxml").string()}}));
    // Compared byte for byte, so nothing that changes between runs, such as the path of the output
    // directory, may enter the document.
    EXPECT_EQ(files::read(out / "E02.fcpxml"), files::read(kGolden / "E02.fcpxml"));
    EXPECT_EQ(files::read(out / "E02_S01_C01.mp4"), "clip one");
    // The source was b.mov: the copy is named .mp4 whatever the take's extension.
    EXPECT_EQ(files::read(out / "E02_S02_C03.mp4"), "clip three");
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"E02.fcpxml", "E02_S01_C01.mp4", "E02_S02_C03.mp4"}));

    const auto lint = test_support::run_command({"xmllint", "--noout", (out / "E02.fcpxml").string()});
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
}

TEST_F(FcpxmlExport, ShotsSharingNumbersShareOneFile) {
    shot_with_take(1, 1, 5, project + "/a.mp4", "first");
    const std::string twin = seed::shot(pool(), episode, 1, 1, 6);
    // The order key puts the twin after the first shot, although both have scene 1 and shot 1.
    seed::exec(pool(), "UPDATE shot SET order_key='000002' WHERE id=?", {twin});
    media_file(project + "/b.mp4", "second");
    seed::select(pool(), twin, seed::take(pool(), twin, task, project + "/b.mp4", 9));

    EXPECT_EQ(run()["exported"], 2);
    const std::string doc = files::read(out / "E02.fcpxml");
    // The twin starts where the first shot's 5 seconds end, and the sequence lasts 5 + 6 = 11
    // seconds.
    EXPECT_NE(doc.find("<asset-clip ref=\"a1\" offset=\"5s\" duration=\"6s\" name=\"E02_S01_C01\"/>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("duration=\"11s\" tcStart"), std::string::npos);
    // Both clips map to one file name, and the copy made last stays.
    EXPECT_EQ(files::read(out / "E02_S01_C01.mp4"), "second");
}

TEST_F(FcpxmlExport, NothingToExportLeavesTheDirectoryUntouched) {
    seed::shot(pool(), episode, 1, 1, 5);
    shot_with_take(1, 2, 5, project + "/gone.mp4", std::nullopt);
    EXPECT_EQ(fails("export_fcpxml", {{"episodeId", episode}, {"dir", out.path().string()}}),
              Json({{"code", "E_EMPTY"}, {"detail", "no selected takes to export"}}));
    EXPECT_TRUE(listing(out.path()).empty());
    // The episode still has nothing to export, yet the reply is about the directory: that check
    // comes first.
    EXPECT_EQ(fails("export_fcpxml", {{"episodeId", episode}, {"dir", (out / "no").string()}}),
              Json({{"code", "E_PARAM"}, {"detail", "export dir does not exist"}}));
}

TEST_F(FcpxmlExport, FailedCopyKeepsEarlierClipsAndWritesNoDocument) {
    shot_with_take(1, 1, 5, project + "/a.mp4", "clip one");
    shot_with_take(1, 2, 5, project + "/dir.mp4", std::nullopt);
    // A directory in the clip's place exists, so it is not skipped like a missing file, but it
    // cannot be copied as one.
    std::filesystem::create_directories(media() / project / "dir.mp4");
    EXPECT_EQ(fails("export_fcpxml", {{"episodeId", episode}, {"dir", out.path().string()}})["code"], "E_IO");
    // The document is written after the copies, so a failed copy leaves the clips before it and no
    // E02.fcpxml.
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"E02_S01_C01.mp4"});
}

TEST_F(FcpxmlExport, TakePathOutsideTheMediaDirectoryIsRefused) {
    // From the media directory this leads to the application's database. A merely missing file
    // would give E_EMPTY, so E_IO shows that the path itself is refused.
    shot_with_take(1, 1, 5, "../velmora.db", std::nullopt);
    EXPECT_EQ(fails("export_fcpxml", {{"episodeId", episode}, {"dir", out.path().string()}})["code"], "E_IO");
    EXPECT_TRUE(listing(out.path()).empty());
}
// Characters XML 1.0 does not allow would make the document unreadable: they are dropped.
TEST_F(FcpxmlExport, CharactersXmlCannotHoldAreDroppedFromTheProjectName) {
    // BEL, ESC, U+FFFE and U+FFFF must go; DEL, the tab and the four-byte character are allowed
    // and stay. A hex escape swallows any hex digits after it, so mind the character that follows
    // each one.
    seed::exec(pool(), "UPDATE project SET title=? WHERE id=?",
               {std::string("Bell\x07 \x1b[1mNight\x7f\tTrain\xef\xbf\xbe\xef\xbf\xbf \xf0\x9f\x9a\x82"), project});
    shot_with_take(1, 1, 5, project + "/a.mp4", "clip one");
    run();
    const std::string doc = files::read(out / "E02.fcpxml");
    EXPECT_NE(doc.find("<project name=\"Bell [1mNight\x7f\tTrain \xf0\x9f\x9a\x82 E02\">"), std::string::npos) << doc;
    const auto lint = test_support::run_command({"xmllint", "--noout", (out / "E02.fcpxml").string()});
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
}

// A shot whose length is negative adds no time: its clip lasts 0s and the next starts where it does.
TEST_F(FcpxmlExport, NegativeLengthsCountAsNone) {
    shot_with_take(1, 1, -4, project + "/a.mp4", "clip one");
    shot_with_take(1, 2, 3, project + "/b.mp4", "clip two");
    run();
    const std::string doc = files::read(out / "E02.fcpxml");
    for (const char* part : {"<asset-clip ref=\"a0\" offset=\"0s\" duration=\"0s\" name=\"E02_S01_C01\"/>",
                             "<asset-clip ref=\"a1\" offset=\"0s\" duration=\"3s\" name=\"E02_S01_C02\"/>",
                             "<sequence format=\"r1\" duration=\"3s\" tcStart=\"0s\">"})
        EXPECT_NE(doc.find(part), std::string::npos) << part << " in\n" << doc;
    // Looks for any attribute value that begins with a minus sign.
    EXPECT_EQ(doc.find("\"-"), std::string::npos) << "no negative value in\n" << doc;
}
}  // namespace

}  // namespace velmora
