#include "support/production_fixture.h"

namespace velmora {

namespace {
// A row of a damaged database: one value of a storage class its column never holds. A list
// that met it must fail with its code rather than leave the row out, or the director would
// take an empty board for lost work.
class DamagedRows : public ProductionFixture {};

TEST_F(DamagedRows, AListWithAnUnreadableRowFailsWithItsCode) {
    const std::string project = make_project();
    const std::string episode = make_episode(project);
    const std::string shot = make_shot(episode);
    insert_task("video", "shot", shot, "{}", 1);
    struct Case {
        const char* damage;
        const char* repair;
        const char* command;
        Json args;
        const char* column;
    } cases[] = {
        {"UPDATE shot SET scene_no = 'one'",
         "UPDATE shot SET scene_no = 1",
         "shot_list",
         {{"episodeId", episode}},
         "scene_no"},
        {"UPDATE episode SET no = 'first'",
         "UPDATE episode SET no = 1",
         "episode_list",
         {{"projectId", project}},
         "no"},
        {"UPDATE gen_task SET created_at = 'noon'", "UPDATE gen_task SET created_at = 1", "task_list", Json::object(),
         "created_at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ok(c.command, c.args).size(), 1u);
        exec(c.damage);
        const Json failure = fails(c.command, c.args);
        EXPECT_EQ(failure["code"], "E_DB");
        EXPECT_NE(failure["detail"].get<std::string>().find(c.column), std::string::npos) << failure;
        exec(c.repair);
    }
}
}  // namespace

}  // namespace velmora
