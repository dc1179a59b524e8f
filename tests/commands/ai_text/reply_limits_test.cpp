#include "core/field_limits.h"
#include "writing_fixture.h"

namespace velmora {

namespace {
using ReplyLimits = WritingFixture;

// A model may answer with more than a field holds. What is stored is the reply cut at a character
// boundary to the field's limit: the row stays within what the project's own package accepts.
TEST_F(ReplyLimits, RepliesLongerThanTheirFieldAreStoredCutToItsLimit) {
    const size_t limit = field_limits::kTextChars;
    // A four-byte character is the last one that fits; the next ones do not.
    std::string fitting;
    for (size_t i = 0; i + 1 < limit; ++i) fitting += "镜";
    fitting += "😀";
    const std::string over = fitting + "多出来的";
    const Json shot = {{"scene_no", 1},   {"duration_s", 5},        {"characters", Json::array()},
                       {"scene", ""},     {"props", Json::array()}, {"action", over},
                       {"dialogue", over}};

    const std::string project = make_project({{"title", "星河"}});
    struct Case {
        const char* command;
        Json reply;
        const char* stored;  // the texts stored from the reply, for the episode
    };
    const std::vector<Case> cases = {
        {"episode_ai_recap", over, "SELECT recap AS text FROM episode WHERE id=?"},
        {"episode_split_shots", Json{{"shots", {shot}}}.dump(),
         "SELECT action_prompt AS text FROM shot WHERE episode_id=? UNION ALL "
         "SELECT dialogue FROM shot WHERE episode_id=?1"},
        {"shot_ai_continue", shot.dump(),
         "SELECT action_prompt AS text FROM shot WHERE episode_id=? UNION ALL "
         "SELECT dialogue FROM shot WHERE episode_id=?1"},
    };
    for (const auto& c : cases) {
        const std::string episode = make_episode(project, {{"script", "场1 外景·天台·夜\n林晚: 你来了。\n"}});
        reply(c.reply.get<std::string>());
        ok(c.command, {{"episodeId", episode}});
        const Json stored = rows(c.stored, episode);
        ASSERT_FALSE(stored.empty()) << c.command;
        for (const auto& row : stored) EXPECT_TRUE(row["text"] == fitting) << c.command;
    }
}
}  // namespace

}  // namespace velmora
