/*
 * Exports a seeded project with project_export_package and reads the archive back: entry names
 * come from its central directory, rows from its data.json. The fixture's project has one shot,
 * one task and one media file, and each case adds the takes, files, links or leftovers it is
 * about. Failure cases look at the destination directory as well as the reply, since an export
 * must leave neither a partial package nor a temporary file and must keep an earlier package
 * intact.
 */
#include "db/ids.h"
#include "export_fixture.h"
#include "package_builder.h"

#include <algorithm>
#include <chrono>

namespace velmora {

namespace {
class PackageExport : public ExportFixture {
protected:
    void SetUp() override {
        project = seed::project(pool());
        shot = seed::shot(pool(), seed::episode(pool(), project, 1), 1, 1);
        task = seed::task(pool(), project);
        // No take row names this file, yet a plain export carries it: the project's media
        // directory travels as a whole, not just the files that rows mention.
        media_file(project + "/takes/a.mp4", "take a");
    }
    // Entry names in the order of the archive's central directory, so comparisons with this also
    // fix the order of writing.
    Json names(const fs::path& package) {
        Json out = Json::array();
        for (const auto& e : pkg::central_directory(files::read(package))) out.push_back(e.name);
        return out;
    }
    Json run(const fs::path& package) {
        return ok("project_export_package", {{"projectId", project}, {"destFile", package.string()}});
    }
    std::string project, shot, task;
};

TEST_F(PackageExport, UnknownProjectWritesNothing) {
    const auto package = out / "none.vmpkg";
    EXPECT_EQ(fails("project_export_package", {{"projectId", "nope"}, {"destFile", package.string()}}),
              Json({{"code", "E_NOT_FOUND"}, {"detail", "project"}}));
    EXPECT_FALSE(fs::exists(package));
}

TEST_F(PackageExport, DestinationInAMissingDirectoryFailsWithoutWriting) {
    const auto package = out / "missing" / "p.vmpkg";
    EXPECT_EQ(fails("project_export_package", {{"projectId", project}, {"destFile", package.string()}})["code"],
              "E_IO");
    // The missing directory must not be created on the way to the failure.
    EXPECT_FALSE(fs::exists(package.parent_path()));
}

TEST_F(PackageExport, ThumbnailsSharedMissingOrOfAssetImagesAreHandled) {
    media_file("thumbs/shared.jpg", "shared");
    // Two takes share this thumbnail and it must be packed once. The next two takes have a
    // thumbnail that is missing and one that is remote; both are left out without failing the
    // export.
    seed::take(pool(), shot, task, project + "/takes/a.mp4", 1, "thumbs/shared.jpg");
    seed::take(pool(), shot, task, project + "/takes/a.mp4", 2, "thumbs/shared.jpg");
    seed::take(pool(), shot, task, project + "/takes/a.mp4", 3, "thumbs/gone.jpg");
    seed::take(pool(), shot, task, project + "/takes/a.mp4", 4, "https://cdn.example/t.jpg");
    media_file("thumbs/image.jpg", "asset image thumb");
    // This take has no shot and reaches the project only through its task, but its thumbnail still
    // has to travel.
    seed::take(pool(), std::nullopt, seed::task(pool(), project, "image"), "https://cdn.example/i.png", 5,
               "thumbs/image.jpg");

    const auto package = out / "p.vmpkg";
    // The three are a.mp4, shared.jpg and image.jpg; data.json is not counted.
    EXPECT_EQ(run(package)["media_files"], 3);
    EXPECT_EQ(names(package), Json({"data.json", "media/" + project + "/takes/a.mp4", "media/thumbs/shared.jpg",
                                    "media/thumbs/image.jpg"}));
    const Json manifest = Json::parse(pkg::read_entry(package, "data.json"));
    EXPECT_EQ(manifest["takes"].size(), 5u) << "a take whose thumbnail is gone still travels";
}

TEST_F(PackageExport, TasksAreChosenByTheProjectIdInTheirRequest) {
    const std::string stranger = seed::project(pool(), "Stranger");
    // The task's project_id is the stranger's and only the prompt contains this project's id.
    seed::exec(pool(),
               "INSERT INTO gen_task (id,kind,target_type,target_id,provider,request,status,created_at,updated_at) "
               "VALUES ('mentions','video','shot','x','jimeng',?,'queued',1,1)",
               {Json({{"project_id", stranger}, {"prompt", "like " + project}}).dump()});
    seed::take(pool(), std::nullopt, "mentions", "https://x/y.mp4", 1);
    // A task of the stranger that never mentions this project; it must stay out.
    seed::task(pool(), stranger);

    const auto package = out / "p.vmpkg";
    run(package);
    const Json manifest = Json::parse(pkg::read_entry(package, "data.json"));
    Json ids = Json::array();
    for (const auto& t : manifest["gen_tasks"]) ids.push_back(t["id"]);
    // The fixture's own task and "mentions": an occurrence of the project's id anywhere in the
    // request text is enough, and the take of such a task comes along.
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), Json("mentions")) != ids.end());
    EXPECT_EQ(manifest["takes"].size(), 1u);
}

TEST_F(PackageExport, ThumbnailOutsideTheMediaDirectoryIsRefused) {
    const auto package = out / "p.vmpkg";
    // One path is absolute, the other begins inside thumbs/ and climbs out to the application's
    // database.
    for (const std::string thumb : {"/etc/hostname", "thumbs/../../velmora.db"}) {
        const std::string take = seed::take(pool(), shot, task, project + "/takes/a.mp4", 1, thumb);
        EXPECT_EQ(fails("project_export_package", {{"projectId", project}, {"destFile", package.string()}}),
                  Json({{"code", "E_IO"}, {"detail", "prefix not found"}}))
            << thumb;
        EXPECT_TRUE(listing(out.path()).empty());
        // Without this the first path would still be there on the second round and could cause the
        // refusal by itself.
        seed::exec(pool(), "DELETE FROM take WHERE id=?", {take});
    }
}

TEST_F(PackageExport, ExportingAgainReplacesThePackageWhole) {
    const auto package = out / "p.vmpkg";
    // Far longer than the real package: if the new one were written over it without replacing it,
    // the old tail would keep the size at 1 MiB or more.
    files::write(package, std::string(1 << 20, 'x'));
    run(package);
    media_file(project + "/takes/b.mp4", "take b");
    EXPECT_EQ(run(package)["media_files"], 2);
    // data.json, a.mp4 and b.mp4.
    EXPECT_EQ(names(package).size(), 3u);
    EXPECT_LT(fs::file_size(package), 1u << 20);
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"p.vmpkg"}) << "the earlier file is gone";
}

TEST_F(PackageExport, FailedExportKeepsTheEarlierPackage) {
    const auto package = out / "p.vmpkg";
    run(package);
    const std::string before = files::read(package);
    // A directory at the thumbnail's path exists, so it is not passed over as missing, but reading
    // it as a file fails.
    fs::create_directories(media() / "thumbs/dir.jpg");
    seed::take(pool(), shot, task, project + "/takes/a.mp4", 1, "thumbs/dir.jpg");

    EXPECT_EQ(fails("project_export_package", {{"projectId", project}, {"destFile", package.string()}})["code"],
              "E_IO");
    EXPECT_EQ(files::read(package), before);
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"p.vmpkg"}) << "no temporary file is left beside it";
}

TEST_F(PackageExport, LinksInTheProjectDirectoryAreNotFollowed) {
    media_file("elsewhere/secret.txt", "not part of the project");
    fs::create_directory_symlink(media() / "elsewhere", media() / project / "linked");
    fs::create_symlink(media() / "elsewhere/secret.txt", media() / project / "takes/secret.txt");
    // This link leads back to the directory above it, so an export that followed links would go
    // round in circles.
    fs::create_directory_symlink(media() / project, media() / project / "takes/loop");

    const auto package = out / "p.vmpkg";
    EXPECT_EQ(run(package)["media_files"], 1);
    EXPECT_EQ(names(package), Json({"data.json", "media/" + project + "/takes/a.mp4"}));
}
// An export killed part-way leaves its hidden temporary file in the destination folder; a
// later export there removes those of its own naming that are over an hour old, and nothing else.
TEST_F(PackageExport, StaleTemporaryFilesOfKilledExportsAreRemoved) {
    using std::chrono::minutes;
    // Creates a file, sets its modification time back by the given minutes and returns its name,
    // so that it can be listed as kept in the same expression.
    const auto left = [&](const std::string& name, minutes ago) {
        files::write(out / name, "left behind");
        fs::last_write_time(out / name, fs::file_time_type::clock::now() - ago);
        return name;
    };
    // At 61 minutes just past the hour and the only one to go; the same kind of name at 50 minutes
    // stays.
    left(".velmora-" + db::new_id() + ".part", minutes(61));
    // The two files of 120 minutes are old enough but named differently: one has no id after the
    // prefix, the other no prefix at all.
    std::vector<std::string> kept = {left(".velmora-" + db::new_id() + ".part", minutes(50)),
                                     left(".velmora-notes.part", minutes(120)), left("clip.mp4.part", minutes(120)),
                                     "p.vmpkg"};
    const std::string directory = ".velmora-" + db::new_id() + ".part";  // not a file of ours
    fs::create_directory(out / directory);
    // Set after the directory is created, and nothing may be put into it later, as that would make
    // it recent again.
    fs::last_write_time(out / directory, fs::file_time_type::clock::now() - minutes(120));
    kept.push_back(directory);

    run(out / "p.vmpkg");
    // listing() returns sorted names.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(listing(out.path()), kept);
}
}  // namespace

}  // namespace velmora
