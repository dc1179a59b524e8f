// A backup put back over the project it was made of, as a director does it: every step a
// `velmora invoke` process of its own. The import replaces the rows the package carries and keeps
// the rest, so an asset edited since keeps its newer versions while its head goes back; every
// kind of record the package carries must stay editable.
#include "support/devcloud_process.h"
#include "support/invoked_data.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {
std::vector<int64_t> versions(const Json& detail) {
    std::vector<int64_t> out;
    for (const auto& v : detail["versions"]) out.push_back(v["version"]);
    return out;
}

TEST(PackageRestore, EveryRecordOfARestoredOlderBackupCanBeEdited) {
    test_support::DevcloudProcess cloud;
    const InvokedData data(cloud, "restore@example.com");
    cloud.post_control("credits", {{"email", "restore@example.com"}, {"set", 10000}});
    const auto id = [](const Json& record) { return record.value("id", ""); };
    const std::string project = id(data.invoke("project_create", {{"input", {{"title", "Night Train"}}}}));
    const std::string asset = id(data.invoke(
        "asset_create",
        {{"input", {{"project_id", project}, {"kind", "character"}, {"name", "Lin"}, {"desc_prompt", "tall"}}}}));
    const std::string episode = id(data.invoke("episode_create", {{"projectId", project}}));
    const std::string shot = id(data.invoke("shot_create", {{"episodeId", episode}}));
    data.invoke("shot_update", {{"id", shot}, {"patch", {{"action_prompt", "Lin boards the train"}}}});
    data.invoke("shot_set_assets", {{"shotId", shot}, {"picks", {{{"asset_id", asset}}}}});
    data.invoke("shot_generate", {{"shotId", shot}});
    const Json takes = data.invoke("take_list", {{"shotId", shot}});
    ASSERT_EQ(takes.size(), 1u) << data.invoke("task_list", Json::object()).dump();
    data.invoke("asset_update", {{"id", asset}, {"patch", {{"desc_prompt", "taller"}}}});  // version 2

    TempDir out;
    const std::string backup = (out / "backup.vmpkg").string();
    data.invoke("project_export_package", {{"projectId", project}, {"destFile", backup}});

    // Edited after the backup: versions 3 and 4 stay once it is put back, the head goes to 2.
    data.invoke("asset_update", {{"id", asset}, {"patch", {{"desc_prompt", "tallest"}}}});
    data.invoke("asset_add_ref_image_data", {{"assetId", asset}, {"dataBase64", "iVBORw=="}});
    data.invoke("project_import_package", {{"srcFile", backup}});
    ASSERT_EQ(data.invoke("asset_get", {{"id", asset}})["head_version"], 2);

    const std::string take = id(takes[0]);
    const struct {
        const char* command;
        Json args;
    } edits[] = {
        {"project_update", {{"id", project}, {"patch", {{"title", "Night Train II"}}}}},
        {"episode_update", {{"id", episode}, {"patch", {{"script", "INT. TRAIN"}}}}},
        {"shot_update", {{"id", shot}, {"patch", {{"dialogue", "Tickets, please"}}}}},
        {"shot_set_assets", {{"shotId", shot}, {"picks", {{{"asset_id", asset}, {"variant_key", "coat"}}}}}},
        {"take_select", {{"shotId", shot}, {"takeId", take}}},
        {"asset_update", {{"id", asset}, {"patch", {{"desc_prompt", "restored, then taller"}}}}},
        {"asset_add_ref_image_data", {{"assetId", asset}, {"dataBase64", "iVBORw=="}}},
        {"asset_add_ref_from_take", {{"assetId", asset}, {"takeId", take}}},
        {"asset_set_primary_ref", {{"assetId", asset}, {"path", takes[0]["file_path"]}}},
        {"asset_remove_ref_image", {{"assetId", asset}, {"path", takes[0]["file_path"]}}},
    };
    for (const auto& edit : edits) {
        const auto r = data.run(edit.command, edit.args);
        EXPECT_EQ(r.exit_code, 0) << edit.command << ": " << r.output;
    }

    // Each new version is numbered past every version the asset has; the restored head's
    // content is what the next version started from.
    const Json detail = data.invoke("asset_get", {{"id", asset}});
    EXPECT_EQ(versions(detail), (std::vector<int64_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(detail["head_version"], 9);
    EXPECT_EQ(detail["desc_prompt"], "restored, then taller");
    EXPECT_EQ(data.invoke("project_get", {{"id", project}})["title"], "Night Train II");
}
}  // namespace

}  // namespace velmora
