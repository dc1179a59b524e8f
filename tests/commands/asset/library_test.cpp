/*
 * Checks what the generation queries return, mostly by inserting tasks and takes straight into the
 * database and reading them back through commands. A take counts for whatever its task belongs to:
 * candidates follow the asset the task was made for, the library follows the project_id inside the
 * task's request text. Order comes from the creation time given to insert_take, not from the order
 * of insertion.
 */
#include "support/production_fixture.h"

namespace velmora {

namespace {
class Library : public ProductionFixture {
protected:
    std::string project = make_project();

    // The id is pasted into the JSON text unescaped, so it must hold no quote or backslash.
    std::string image_request(const std::string& project_id) {
        return R"({"prompt":"p","ref_paths":[],"duration_s":0,"resolution":"","ratio":"","n":1,"quality":"",)"
               R"("first_frame":"","project_id":")" +
               project_id + R"(","episode_id":null,"shot_id":null,"asset_id":"a"})";
    }
    // Keeps the order of the list, so comparing the result checks sorting as well as membership.
    std::vector<std::string> ids(const Json& list) {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e["id"]);
        return out;
    }
};

TEST_F(Library, TaskResultsShowStatusErrorAndTakesOldestFirst) {
    const auto queued =
        ok("asset_gen_ref_images", {{"assetId", make_asset(project, "prop", "Cup")}}).get<std::string>();
    // Comparing dumped text also fixes the key order and requires error_code to be present as
    // null.
    EXPECT_EQ(ordered("gen_task_result", {{"taskId", queued}}).dump(),
              R"({"status":"queued","error_code":null,"takes":[]})");

    const auto failed = insert_task("video", "shot", "s", "{}", 1, "failed");
    exec("UPDATE gen_task SET error_code = 'E_PROVIDER' WHERE id = ?", {failed});
    // The later take goes in first, so returning rows in insertion order would fail.
    const auto newer = insert_take(std::nullopt, failed, "b.png", 20);
    const auto older = insert_take(std::nullopt, failed, "a.png", 10);
    Json result = ok("gen_task_result", {{"taskId", failed}});
    EXPECT_EQ(result["status"], "failed");
    EXPECT_EQ(result["error_code"], "E_PROVIDER");
    EXPECT_EQ(ids(result["takes"]), (std::vector<std::string>{older, newer}));
    EXPECT_EQ(fails("gen_task_result", {{"taskId", "missing"}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "task"}}));
}

TEST_F(Library, CandidatesAreTheNewest36ImagesOfTheAsset) {
    const auto asset = make_asset(project, "character", "Lin");
    const auto first = insert_task("image", "asset", asset, "{}", 1);
    const auto second = insert_task("image", "asset", asset, "{}", 2);
    const auto foreign = insert_task("image", "asset", "another", "{}", 3);
    std::vector<std::string> made;
    // The takes alternate between two tasks of the asset, with times 100 to 139, so the result has
    // to merge both tasks.
    for (int i = 0; i < 40; ++i) made.push_back(insert_take(std::nullopt, i % 2 ? first : second, "i.png", 100 + i));
    // The newest take of all belongs to another asset and would lead the list if the filter were
    // lost.
    insert_take(std::nullopt, foreign, "x.png", 999);

    // Reversed, this runs from time 139 down to 104, leaving out the four oldest.
    std::vector<std::string> expected(made.rbegin(), made.rbegin() + 36);
    EXPECT_EQ(ids(ok("asset_gen_candidates", {{"assetId", asset}})), expected);
    EXPECT_EQ(ok("asset_gen_candidates", {{"assetId", "unknown"}}), Json::array());
}

TEST_F(Library, LibraryHoldsTheProjectsImagesAndSkipsUnreadableRequests) {
    const auto other = make_project();
    const auto mine = insert_task("image", "asset", "a", image_request(project), 1);
    const auto theirs = insert_task("image", "asset", "a", image_request(other), 1);
    // The request names the right project, so only the kind of task keeps its take out of the
    // library.
    const auto video = insert_task("video", "shot", "s", image_request(project), 1);
    // Its take is the newest one below, yet it must be skipped without failing the whole query.
    const auto broken = insert_task("image", "asset", "a", "{not json", 1);

    const auto old_image = insert_take(std::nullopt, mine, "old.png", 10);
    const auto new_image = insert_take(std::nullopt, mine, "https://cdn/new.png", 30);
    exec("UPDATE take SET thumb_path = 'thumbs/t.jpg' WHERE id = ?", {old_image});
    insert_take(std::nullopt, theirs, "theirs.png", 20);
    insert_take(std::nullopt, video, "clip.mp4", 40);
    insert_take(std::nullopt, broken, "broken.png", 50);

    OJson list = ordered("gen_library_list", {{"projectId", project}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].dump(),
              R"({"id":")" + new_image + R"(","file_path":"https://cdn/new.png","thumb_path":null,"created_at":30})");
    EXPECT_EQ(list[1]["id"], old_image);
    EXPECT_EQ(list[1]["thumb_path"], "thumbs/t.jpg");
    EXPECT_EQ(ok("gen_library_list", {{"projectId", "unknown"}}), Json::array());
}

TEST_F(Library, LibraryStopsAt300) {
    const auto task = insert_task("image", "asset", "a", image_request(project), 1);
    // Times run from 0 to 300, so the limit of 300 drops only the take at time 0 and the list ends
    // at 1.
    for (int i = 0; i < 301; ++i) insert_take(std::nullopt, task, "i.png", i);
    Json list = ok("gen_library_list", {{"projectId", project}});
    ASSERT_EQ(list.size(), 300u);
    EXPECT_EQ(list.front()["created_at"], 300);
    EXPECT_EQ(list.back()["created_at"], 1);
}
}  // namespace

}  // namespace velmora
