// A project's reference images travel with its package: whatever reference commands made its
// lists, the package exported afterwards imports on another machine, and a take of another
// project never becomes a reference.
#include "commands/export/export_fixture.h"
#include "support/cloud_fixture.h"

#include <fstream>

namespace velmora {

namespace {
// One reference command to run on an asset. The cases chain these so that a list reaches export
// through different histories. RemoveFirst and PrimaryLast pick their path from the list as it
// stands, so a case must put at least one entry in before them.
enum class Step {
    OwnShotTake,
    OwnImageTake,
    ForeignShotTake,
    ForeignImageTake,
    Upload,
    Data,
    RemoveFirst,
    PrimaryLast
};

class RefImagesTravel : public CloudFixture {
protected:
    db::Pool& pool() { return *states.app->pool; }

    // A project with one shot; its takes' files lie in its media as generated ones do.
    struct Project {
        std::string id, shot_take, image_take;
    };
    // Seeds a project whose two takes differ in how they belong to it, through a shot or only
    // through their task. The ids start empty and are filled once the rows exist.
    Project make_project(const std::string& title) {
        Project p{seed::project(pool(), title), "", ""};
        const std::string shot = seed::shot(pool(), seed::episode(pool(), p.id, 1), 1, 1);
        const std::string video = p.id + "/episodes/e/shots/" + shot + "/takes/t.mp4";
        const std::string image = p.id + "/assets/a/gen/i.png";
        // Real bytes go under the paths the takes name, because the test later reads every local
        // reference file and compares it with its imported copy.
        files::write(states.app->media_store->root() / video, "video bytes");
        files::write(states.app->media_store->root() / image, "image bytes");
        p.shot_take = seed::take(pool(), shot, seed::task(pool(), p.id), video, 1);
        // An image take hangs on no shot, so here only its task and its path tie it to the
        // project.
        p.image_take = seed::take(pool(), std::nullopt, seed::task(pool(), p.id, "image"), image, 2);
        return p;
    }

    // The command returns ref_images as JSON text inside its JSON result, hence the second parse.
    Json head_list(const std::string& asset) {
        return Json::parse(ok("asset_get", {{"id", asset}})["ref_images"].get<std::string>());
    }

    // Runs one step on the asset; a step with a take of another project is refused, naming
    // it, and stores nothing.
    void run(Step step, const std::string& asset, const Project& own, const Project& foreign) {
        const auto from_take = [&](const std::string& take) { return Json{{"assetId", asset}, {"takeId", take}}; };
        switch (step) {
        case Step::OwnShotTake:
            ok("asset_add_ref_from_take", from_take(own.shot_take));
            return;
        case Step::OwnImageTake:
            ok("asset_add_ref_from_take", from_take(own.image_take));
            return;
        case Step::ForeignShotTake:
        case Step::ForeignImageTake: {
            const std::string take = step == Step::ForeignShotTake ? foreign.shot_take : foreign.image_take;
            // The list is read before the refused call, so the comparison after it shows that a
            // refusal adds, drops and reorders nothing.
            const Json before = head_list(asset);
            // The whole error is compared, so code and detail must both match, with the take named
            // before the asset.
            EXPECT_EQ(fails("asset_add_ref_from_take", from_take(take)),
                      (Json{{"code", "E_PARAM"},
                            {"detail", "take " + take + " belongs to another project than asset " + asset}}));
            EXPECT_EQ(head_list(asset), before);
            return;
        }
        case Step::Upload: {
            // The picture lies in a directory of its own, outside the project's media, as a file
            // picked by the user would.
            const auto file = user_files.path() / "photo.png";
            std::ofstream(file, std::ios::binary) << "\x89PNG photo";
            ok("asset_upload_ref_image", {{"assetId", asset}, {"filePath", file.string()}});
            return;
        }
        case Step::Data:
            ok("asset_add_ref_image_data", {{"assetId", asset}, {"dataBase64", "iVBORw=="}});
            return;
        case Step::RemoveFirst:
            // The path is looked up when the step runs, since the earlier steps decide what stands
            // first; at(0) throws on an empty list.
            ok("asset_remove_ref_image", {{"assetId", asset}, {"path", head_list(asset).at(0).at("path")}});
            return;
        case Step::PrimaryLast:
            ok("asset_set_primary_ref", {{"assetId", asset}, {"path", head_list(asset).back().at("path")}});
            return;
        }
    }

    TempDir user_files, out;
};

TEST_F(RefImagesTravel, APackageMadeAfterAnyReferenceCommandsImports) {
    sign_up();
    // One foreign project serves all the cases, while each case makes an own project and asset.
    const Project foreign = make_project("Other");
    using enum Step;
    const struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"own takes", {OwnShotTake, OwnImageTake}},
        {"another project's shot take", {OwnShotTake, ForeignShotTake}},
        {"another project's image take", {ForeignImageTake, OwnImageTake}},
        {"uploads", {Upload, Data}},
        {"everything, then removing and moving the primary",
         {Data, ForeignShotTake, OwnShotTake, Upload, OwnImageTake, RemoveFirst, PrimaryLast}},
        {"a list emptied and filled again", {OwnShotTake, RemoveFirst, ForeignImageTake, Upload}},
    };
    // Every list is made before any package moves: a second application in this process takes
    // over the store of the account's tokens.
    std::vector<std::pair<Project, std::string>> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Project own = make_project(c.name);
        const std::string asset =
            ok("asset_create",
               {{"input",
                 {{"project_id", own.id}, {"kind", "character"}, {"name", "Lin"}, {"desc_prompt", "tall"}}}})["id"];
        for (const Step step : c.steps) run(step, asset, own, foreign);
        made.emplace_back(own, asset);
    }
    for (const auto& [own, asset] : made) {
        SCOPED_TRACE(own.id);
        // Read before the export, so the imported list is held against what the asset had when it
        // was packed.
        const Json list = head_list(asset);
        const auto package = out.path() / (own.id + ".vmpkg");
        ok("project_export_package", {{"projectId", own.id}, {"destFile", package.string()}});
        // A new application for each package, so no import can lean on files or rows left by the
        // one before.
        OtherApp there;
        there.ok("project_import_package", {{"srcFile", package.string()}});
        // The asset is asked for by its old id, so the import has to keep ids as well as lists.
        const Json imported = there.ok("asset_get", {{"id", asset}});
        EXPECT_EQ(Json::parse(imported["ref_images"].get<std::string>()), list);
        for (const auto& entry : list) {
            const std::string path = entry["path"];
            // An entry with a web address has no local file to compare. The others must lie under
            // the same relative path on both sides, byte for byte.
            if (!path.starts_with("http"))
                EXPECT_EQ(files::read(there.media() / path), files::read(states.app->media_store->root() / path));
        }
    }
}
}  // namespace

}  // namespace velmora
