#include "support/production_fixture.h"

#include <vector>

namespace velmora {

namespace {
// A row of a damaged database: one value of a storage class its column never holds, or a stored
// list the page cannot read. A list that meets it keeps the row in its place, marked with its
// id, code and the column at fault, and every other row whole: neither an empty board that
// looks like lost work, nor a whole screen lost to one row.
class DamagedRows : public ProductionFixture {};

std::vector<Json> ids_of(const Json& list) {
    std::vector<Json> ids;
    for (const auto& row : list) ids.push_back(row["id"]);
    return ids;
}

TEST_F(DamagedRows, AListKeepsAnUnreadableRowInItsPlaceMarkedWithItsCode) {
    const std::string project = make_project();
    std::vector<std::string> episodes, shots, tasks, assets;
    for (int i = 0; i < 3; ++i) episodes.push_back(make_episode(project));
    for (int i = 0; i < 3; ++i) shots.push_back(make_shot(episodes[0]));
    for (int i = 0; i < 3; ++i) tasks.push_back(insert_task("video", "shot", shots[0], "{}", 10 + i));
    for (const char* name : {"Lin", "Wu", "Mei"}) assets.push_back(make_asset(project, "character", name));
    struct Case {
        const char* damage;
        std::string damaged_id;
        const char* command;
        Json args;
        const char* column;
        const char* whole_member;  // a member every readable row of the list has
    } cases[] = {
        {"UPDATE shot SET scene_no = 'one' WHERE id = ?",
         shots[1],
         "shot_list",
         {{"episodeId", episodes[0]}},
         "scene_no",
         "action_prompt"},
        {"UPDATE episode SET status = x'35' WHERE id = ?",
         episodes[1],
         "episode_list",
         {{"projectId", project}},
         "status",
         "shot_count"},
        {"UPDATE gen_task SET updated_at = 'noon' WHERE id = ?", tasks[1], "task_list", Json::object(), "updated_at",
         "status"},
        {"UPDATE asset_version SET ref_images = '[{\"path\": 5}]' WHERE asset_id = ?",
         assets[1],
         "asset_list",
         {{"projectId", project}},
         "ref_images",
         "desc_prompt"},
        {"UPDATE asset_version SET ref_images = '[{' WHERE asset_id = ?",
         assets[2],
         "asset_list",
         {{"projectId", project}},
         "ref_images",
         "desc_prompt"},
        {"UPDATE asset SET name = x'ff00' WHERE id = ?",
         assets[0],
         "asset_list",
         {{"projectId", project}},
         "name",
         "desc_prompt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const Json before = ok(c.command, c.args);
        exec(c.damage, {c.damaged_id});
        const Json after = ok(c.command, c.args);
        EXPECT_EQ(ids_of(after), ids_of(before));
        for (size_t i = 0; i < after.size(); ++i) {
            const Json& row = after[i];
            if (row["id"] != c.damaged_id) {
                // Rows damaged by the cases before stay as they were.
                EXPECT_EQ(row.contains("damaged"), before[i].contains("damaged")) << row;
                if (!row.contains("damaged")) EXPECT_TRUE(row.contains(c.whole_member)) << row;
                continue;
            }
            EXPECT_EQ(row.size(), 2u) << row;
            EXPECT_EQ(row["damaged"]["code"], "E_DB");
            EXPECT_NE(row["damaged"]["detail"].get<std::string>().find(c.column), std::string::npos) << row;
        }
    }
}

TEST_F(DamagedRows, ARowWhoseIdCannotBeReadIsKeptWithAnEmptyId) {
    const std::string project = make_project();
    const std::string episode = make_episode(project);
    const std::string kept = make_shot(episode);
    const std::string damaged = make_shot(episode);
    exec("UPDATE shot SET id = x'ff', shot_no = 'two' WHERE id = ?", {damaged});
    const Json list = ok("shot_list", {{"episodeId", episode}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], kept);
    EXPECT_EQ(list[1]["id"], "");
    EXPECT_EQ(list[1]["damaged"]["code"], "E_DB");
}
}  // namespace

}  // namespace velmora
