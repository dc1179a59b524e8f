/*
 * Exports a seeded project through the production commands and checks both the package and what an
 * import makes of it. The fixture fills the database and media folder; the tests then import into
 * a second, empty application or back into the same one, and compare table rows, file digests and
 * the answers of the listing commands. The last two tests import nothing: they read the archive's
 * directory and the manifest's exact text.
 */
#include "db/ids.h"
#include "export_fixture.h"
#include "package_builder.h"
#include "support/devcloud_process.h"

#include <functional>

namespace velmora {

namespace {
// A project with everything a package carries, the files its rows name, and files the
// export must leave out; beside it another project that must not travel along.
class PackageRoundTrip : public ExportFixture {
protected:
    // Builds rows in the order in which they refer to each other: project, episodes, shots,
    // assets, tasks, takes. Optional columns are filled in some rows and null in others, so the
    // comparison after an import covers both.
    void SetUp() override {
        project = seed::project(pool());
        const std::string e1 = seed::episode(pool(), project, 1), e2 = seed::episode(pool(), project, 2);
        const std::string s1 = seed::shot(pool(), e1, 1, 1, 4, "Who goes there?");
        const std::string s2 = seed::shot(pool(), e1, 1, 2, 6);
        const std::string s3 = seed::shot(pool(), e2, 2, 1, 8, "第二集");

        const std::string hero = db::new_id(), station = db::new_id();
        // The first asset has its head at version 2 and the second at version 1, so an older
        // version that is not the head has to travel as well.
        seed::exec(
            pool(),
            "INSERT INTO asset (id,project_id,kind,name,name_en,head_version,extra,created_at,updated_at) "
            "VALUES (?,?,'character','Lin',NULL,2,'{\"age\":30}',7,8), (?,?,'scene','Station','Station',1,NULL,9,9)",
            {hero, project, station, project});
        // One file with two users: the asset's second version lists it as a reference image, and
        // the take without a shot names it as its result.
        const std::string ref = project + "/assets/" + hero + "/gen/ref.png";
        seed::exec(pool(),
                   "INSERT INTO asset_version (asset_id,version,desc_prompt,persona_prompt,ref_images,variant,note,"
                   "created_at) VALUES (?,1,'tall',NULL,'[]',NULL,NULL,7), (?,2,'taller','brave',?,'{\"k\":1}','n',8),"
                   "(?,1,'platform',NULL,'[]',NULL,NULL,9)",
                   {hero, hero, Json::array({{{"path", ref}, {"primary", true}}}).dump(), station});
        // The coat pick is fixed to version 2 of the first asset; the other has no variant key,
        // which must come back as null.
        seed::exec(
            pool(),
            "INSERT INTO shot_asset (shot_id,asset_id,asset_version,variant_key) VALUES (?,?,2,'coat'),(?,?,1,NULL)",
            {s1, hero, s1, station});

        const std::string video = seed::task(pool(), project), image = seed::task(pool(), project, "image");
        // The service and account the video's job was posted under travel with it.
        seed::exec(pool(),
                   "UPDATE gen_task SET provider_task_id='job_7', job_service='http://cloud.test/api', "
                   "job_account_id='usr_0007', job_account_email='lin@example.com' WHERE id=?",
                   {video});
        const std::string dir1 = project + "/episodes/" + e1 + "/shots/" + s1 + "/takes/";
        const std::string dir3 = project + "/episodes/" + e2 + "/shots/" + s3 + "/takes/";
        // This one must be a playable video because a test probes its duration after the import;
        // the other media files are plain bytes with a fitting name.
        files::make_video(media() / (dir1 + "real.mp4"));
        media_file(dir1 + "second.mp4", std::string(300000, 'v'));
        // A file whose name merely ends in ".part" is left out of the package, while the one below
        // called just ".part" is kept.
        media_file(dir1 + "clip.mp4.part", "unfinished");
        media_file(dir3 + "third.mp4", "third");
        media_file(ref, "png bytes");
        // No row seeded here names this file or the notes below, yet both are expected in the
        // package: the project's folder is taken as a whole.
        media_file(project + "/voices/line.wav", "RIFF....");
        media_file(project + "/upload/notes.txt", std::string(5000, 'n'));
        media_file(project + "/upload/.part", "a file named .part");
        // Thumbnails lie in a folder shared by all projects, so the export can tell which to take
        // only from the rows of the takes.
        media_file("thumbs/t1.jpg", "thumb one");
        media_file("thumbs/t2.jpg", "thumb two");
        const std::string t1 = seed::take(pool(), s1, video, dir1 + "real.mp4", 100, "thumbs/t1.jpg");
        seed::take(pool(), s1, video, dir1 + "second.mp4", 200);
        const std::string t3 = seed::take(pool(), s3, video, dir3 + "third.mp4", 300);
        // This take belongs to no shot. Its task is its only link to the project, so a search by
        // way of the shots would miss it.
        seed::take(pool(), std::nullopt, image, ref, 400, "thumbs/t2.jpg");
        seed::select(pool(), s1, t1);
        seed::select(pool(), s3, t3);
        // So does the job a take came from.
        seed::exec(pool(), "UPDATE take SET provider_task_id='job_7' WHERE id=?", {t1});

        // Its thumbnail sits beside the first project's in the shared folder, which would show up
        // an export that copied the folder whole.
        other = seed::project(pool(), "Other");
        const std::string oe = seed::episode(pool(), other, 1);
        const std::string os = seed::shot(pool(), oe, 1, 1);
        seed::take(pool(), os, seed::task(pool(), other), other + "/x.mp4", 1, "thumbs/other.jpg");
        media_file(other + "/x.mp4", "other's take");
        media_file("thumbs/other.jpg", "other's thumb");
    }

    // The package's rows of one table, in a fixed order.
    static Json table(db::Pool& pool, const std::string& sql, const std::string& project_id) {
        // The statement must have exactly one placeholder, for the project's id, and its own ORDER
        // BY, or two equal databases could compare as different.
        return seed::rows(pool, sql, {project_id});
    }
    static Json tables(db::Pool& pool, const std::string& project_id) {
        Json project = seed::rows(pool, "SELECT * FROM project WHERE id=?", {project_id});
        // The import sets this column to its own time, so it is the one project column that cannot
        // match.
        for (auto& p : project) p.erase("updated_at");
        // Tasks are found by the project's id inside their request text, and takes through their
        // task. Going through shots instead would lose the take that has none.
        return {
            {"project", project},
            {"asset", table(pool, "SELECT * FROM asset WHERE project_id=? ORDER BY id", project_id)},
            {"asset_version", table(pool,
                                    "SELECT v.* FROM asset_version v JOIN asset a ON a.id=v.asset_id "
                                    "WHERE a.project_id=? ORDER BY v.asset_id, v.version",
                                    project_id)},
            {"episode", table(pool, "SELECT * FROM episode WHERE project_id=? ORDER BY id", project_id)},
            {"shot",
             table(pool,
                   "SELECT s.* FROM shot s JOIN episode e ON e.id=s.episode_id WHERE e.project_id=? ORDER BY s.id",
                   project_id)},
            {"shot_asset", table(pool,
                                 "SELECT sa.* FROM shot_asset sa JOIN shot s ON s.id=sa.shot_id JOIN episode e "
                                 "ON e.id=s.episode_id WHERE e.project_id=? ORDER BY sa.shot_id, sa.asset_id",
                                 project_id)},
            {"gen_task",
             table(pool, "SELECT * FROM gen_task WHERE request LIKE '%' || ? || '%' ORDER BY id", project_id)},
            {"take", table(pool,
                           "SELECT t.* FROM take t JOIN gen_task g ON g.id=t.task_id "
                           "WHERE g.request LIKE '%' || ? || '%' ORDER BY t.id",
                           project_id)},
        };
    }

    // What a user sees of the project through the production commands.
    static Json screens(const std::function<Json(const std::string&, const Json&)>& ok, const std::string& project_id) {
        // The commands come in as a function so that the same walk can run against either
        // application.
        Json out = {{"episodes", ok("episode_list", {{"projectId", project_id}})}};
        for (const auto& e : out["episodes"]) {
            // Lists are kept one per episode and takes one per shot, in the order shown, so an
            // empty list still holds its place and a shifted record makes the results differ.
            const Json shots = ok("shot_list", {{"episodeId", e["id"]}});
            out["shots"].push_back(shots);
            for (const auto& s : shots) out["takes"].push_back(ok("take_list", {{"shotId", s["id"]}}));
        }
        out["assets"] = ok("asset_list", {{"projectId", project_id}});
        return out;
    }

    std::string project, other;
};

TEST_F(PackageRoundTrip, FreshDataDirectoryGetsEveryRowAndFile) {
    const auto package = out / "night.vmpkg";
    const Json exported = ok("project_export_package", {{"projectId", project}, {"destFile", package.string()}});
    // Seven project files (the ".part" one left out, the file named ".part" kept) and two thumbnails.
    EXPECT_EQ(exported, Json({{"media_files", 9}, {"path", package.string()}}));

    // A second application with its own database and media folder, so whatever is found there came
    // from the package.
    OtherApp there;
    const Json imported = there.ok("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(imported, Json({{"media_files", 9}, {"project_id", project}, {"title", "Night Train"}}));

    const Json rows_here = tables(pool(), project);
    // The counts come first because two empty results would also be equal. The four takes are
    // three from shots and one from the image task.
    EXPECT_EQ(rows_here["take"].size(), 4u);
    EXPECT_EQ(rows_here["shot_asset"].size(), 2u);
    EXPECT_EQ(tables(there.pool(), project), rows_here);
    EXPECT_EQ(seed::count(there.pool(), "project"), 1) << "the other project stays behind";

    auto here_files = files::tree(media() / project);
    // The unfinished clip is the only file of the project's folder that may be absent on the other
    // side.
    std::erase_if(here_files, [](const auto& f) { return f.first.ends_with("clip.mp4.part"); });
    EXPECT_EQ(files::tree(there.media() / project), here_files);
    // Comparing the whole folder also proves that the other project's thumbnail did not come
    // along.
    EXPECT_EQ(files::tree(there.media() / "thumbs"),
              (std::map<std::string, std::string>{{"t1.jpg", files::digest(media() / "thumbs/t1.jpg")},
                                                  {"t2.jpg", files::digest(media() / "thumbs/t2.jpg")}}));

    auto ok_here = [&](const std::string& n, const Json& a) { return ok(n, a); };
    auto ok_there = [&](const std::string& n, const Json& a) { return there.ok(n, a); };
    const Json seen_here = screens(ok_here, project);
    EXPECT_EQ(seen_here["episodes"].size(), 2u);
    EXPECT_EQ(seen_here["assets"].size(), 2u);
    EXPECT_EQ(screens(ok_there, project), seen_here);

    // The selected take plays where its row says it is.
    const Json take = seed::rows(there.pool(), "SELECT file_path FROM take WHERE file_path LIKE '%real.mp4'")[0];
    // With these options ffprobe prints the bare number of seconds, which std::stod below can
    // read.
    const auto probe =
        test_support::run_command({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                   (there.media() / take["file_path"].get<std::string>()).string()});
    EXPECT_EQ(probe.exit_code, 0) << probe.output;
    EXPECT_NEAR(std::stod(probe.output), 1.0, 0.05);
}

// The local changes made after the export are of two kinds: edits to rows the package carries,
// which the import must undo, and a new shot it does not know, which must stay.
TEST_F(PackageRoundTrip, ImportMergesIntoTheSameProjectAndKeepsLocalRows) {
    const auto package = out / "night.vmpkg";
    ok("project_export_package", {{"projectId", project}, {"destFile", package.string()}});

    const std::string episode =
        seed::rows(pool(), "SELECT id FROM episode WHERE project_id=? AND no=1", {project})[0]["id"];
    const std::string added = seed::shot(pool(), episode, 3, 9);
    // The time is set to 1 so that the larger value checked later can only come from the import.
    seed::exec(pool(), "UPDATE project SET title='Renamed', updated_at=1 WHERE id=?", {project});
    // Matches just the first shot of the episode, since the others are numbered 2 and 9.
    seed::exec(pool(), "UPDATE shot SET dialogue='changed' WHERE episode_id=? AND shot_no=1", {episode});

    const Json imported = ok("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(imported["project_id"], project);
    const Json row = seed::rows(pool(), "SELECT title, updated_at FROM project WHERE id=?", {project})[0];
    EXPECT_EQ(row["title"], "Night Train");
    EXPECT_GT(row["updated_at"].get<int64_t>(), 2000);
    EXPECT_EQ(
        seed::rows(pool(), "SELECT dialogue FROM shot WHERE episode_id=? AND shot_no=1", {episode})[0]["dialogue"],
        "Who goes there?");
    EXPECT_EQ(seed::rows(pool(), "SELECT COUNT(*) AS n FROM shot WHERE id=?", {added})[0]["n"], 1);
    // The seeded project and the other one: importing again must update the project, not add a
    // copy.
    EXPECT_EQ(seed::count(pool(), "project"), 2);
}

TEST_F(PackageRoundTrip, ArchiveHoldsTheManifestFirstAndFixedEntrySettings) {
    const auto package = out / "night.vmpkg";
    ok("project_export_package", {{"projectId", project}, {"destFile", package.string()}});
    const auto entries = pkg::central_directory(files::read(package));
    // Nine media files and the manifest.
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front().name, "data.json");
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        // A DOS date packs years since 1980, month and day into 7, 4 and 5 bits. 0x0021 has year
        // 0, month 1 and day 1, so 1 January 1980, and the time below is midnight. With both
        // fixed, the entries do not reveal when the export ran.
        EXPECT_EQ(e.dos_date, 0x0021);
        EXPECT_EQ(e.dos_time, 0x0000);
        EXPECT_EQ(e.made_by_os, 3);  // Unix
        // The upper 16 bits hold the Unix mode: octal 100644 is a regular file that its owner may
        // write and everyone may read.
        EXPECT_EQ(e.external_attributes, 0100644u << 16);
        const bool media = e.name.ends_with(".mp4") || e.name.ends_with(".png") || e.name.ends_with(".jpg");
        // Method 0 is stored and 8 is deflated. Six entries are stored here (three videos, the
        // image and two thumbnails); the manifest, sound, notes and ".part" file are deflated.
        EXPECT_EQ(e.method, media ? 0 : 8) << "media already compressed is stored, the rest deflated";
        EXPECT_TRUE(e.name == "data.json" || e.name.starts_with("media/" + project + "/") ||
                    e.name.starts_with("media/thumbs/"));
    }
}

TEST_F(PackageRoundTrip, ManifestIsCompactWithEveryKeyInTableOrder) {
    // The title has a quote, which JSON must escape, and a slash and a non-ASCII letter, which are
    // expected unescaped.
    const std::string bare = seed::project(pool(), "Bare \"quoted\" / 名");
    const auto package = out / "bare.vmpkg";
    EXPECT_EQ(ok("project_export_package", {{"projectId", bare}, {"destFile", package.string()}})["media_files"], 0);

    const std::string text = pkg::read_entry(package, "data.json");
    // This type keeps keys in the order read. A sorting one would change the text when dumped and
    // hide the order checked below.
    const OJson doc = OJson::parse(text);
    EXPECT_EQ(text, doc.dump()) << "no white space between tokens, none at the end";
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "exported_at", "project", "assets", "asset_versions",
                                              "episodes", "shots", "shot_assets", "gen_tasks", "takes"}));
    keys.clear();
    for (const auto& [k, v] : doc["project"].items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "title", "title_en", "genre", "logline", "aspect_ratio", "style_prompt",
                                        "negative_prompt", "media_root", "created_at", "updated_at", "archived"}));
    // A column without a value is written as null, not left out.
    EXPECT_TRUE(doc["project"]["title_en"].is_null());
    EXPECT_NE(text.find("\"title\":\"Bare \\\"quoted\\\" / 名\""), std::string::npos) << text;
    // A table without rows still gets its key, and the import depends on it: a manifest that lacks
    // "takes" is refused.
    for (const char* list : {"assets", "asset_versions", "episodes", "shots", "shot_assets", "gen_tasks", "takes"})
        EXPECT_EQ(doc[list], OJson::array()) << list;
}
}  // namespace

}  // namespace velmora
