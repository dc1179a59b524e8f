/*
 * Runs the command that asks the model for one more shot and appends it to an episode, checking
 * both ends of the exchange. The prompt is compared character for character with the constants
 * below, joined around the list of existing shots. A reply is queued before the command runs, and
 * the returned view is then compared with what shot_list reads back. Replies that cannot be read
 * must leave the number of stored shots as it was.
 */
#include "writing_fixture.h"

namespace velmora {

namespace {
// Ends in the middle of a sentence: a test adds the scene number of the last shot and then kShape,
// which closes the bracket, so kRules + "2" + kShape reads "上一镜为场2)。".
const std::string kRules =
    "规则: duration_s 整数 5-15 秒(按对白长度估算, 中文约每秒 3.5 字); action 是具体画面与运镜描述(不含对白); "
    "dialogue 是本镜对白(可空); scene_no 场次号(延续上一镜或进入新场, 上一镜为场";
const std::string kShape =
    ")。\n只输出一个 JSON 对象: "
    "{\"scene_no\":1,\"duration_s\":10,\"characters\":[\"名\"],\"scene\":\"名\",\"props\":[],"
    "\"action\":\"...\",\"dialogue\":\"...\"}";
// Tied to the fixture's data: the episode is number 2, two scenes are joined with "、", and the
// prop line stays empty because the project has no prop.
const std::string kHead =
    "为第2集续写【下一镜】(只写 1 个分镜)。要自然承接已有分镜、贴合剧情与节奏。\n素材库(characters/scene/props "
    "只能从下列中精确选取, 没合适的留空):\n角色: 林晚\n场景: 天台、码头\n道具: \n已有分镜:\n";

class Continuing : public WritingFixture {
protected:
    Continuing() {
        lin = make_asset(project, "character", "林晚");
        make_asset(project, "scene", "天台");
        make_asset(project, "scene", "码头");
    }

    // Three shots in scenes 1, 3 and 2; the last has an empty dialogue, the middle one none.
    void three_shots() {
        make_shot(episode, {{"scene_no", 1}, {"action_prompt", "推门"}, {"dialogue", " 你来了。"}});
        make_shot(episode, {{"scene_no", 3}, {"action_prompt", "远景"}});
        make_shot(episode, {{"scene_no", 2}, {"dialogue", ""}});
    }

    std::string project = make_project({{"title", "星河"}});
    std::string first = make_episode(project);
    // Members are built in declaration order, so this is the project's second episode and the
    // prompt says 第2集. Moving it above first would change that number.
    std::string episode = make_episode(project, {{"script", " \n"}});
    std::string lin;
};

TEST_F(Continuing, RequestShowsTheShotsSoFar) {
    // An empty action still makes a valid shot. It is stored as shot 1 in scene 1, which is why
    // the second prompt below opens with "镜1 场1: " and three_shots() fills numbers 2 to 4.
    reply(R"({"action":""})");
    Json request = sent("shot_ai_continue", {{"episodeId", episode}});
    EXPECT_EQ(request["system"], kWriterSystem);
    EXPECT_EQ(request["json_mode"], true);
    EXPECT_EQ(request["max_tokens"], 1200);
    EXPECT_EQ(request["user"].get<std::string>(), kHead + "(还没有任何分镜, 这是第 1 镜)\n" + kRules + "1" + kShape)
        << "no shots yet, and a blank script gives no script reference";

    three_shots();
    ok("episode_update", {{"id", episode}, {"patch", {{"script", "\n场1 外景·天台·夜\n"}}}});
    // An empty object is refused as a shot, but sent() still gives the request, which is what
    // matters here. The rules must end with scene 2, the scene of the last shot, not 3, the
    // highest one.
    reply("{}");
    EXPECT_EQ(
        sent("shot_ai_continue", {{"episodeId", episode}})["user"].get<std::string>(),
        kHead + "镜1 场1: \n镜2 场1: 推门 「 你来了。」\n镜3 场3: 远景\n镜4 场2: \n剧本参考:\n\n场1 外景·天台·夜\n\n" +
            kRules + "2" + kShape);
}

TEST_F(Continuing, TheReplyGivesOneShotAppendedAfterTheOthers) {
    three_shots();
    // The cases build on each other. The first stores scene 4, so scene_no 0 in the second falls
    // back to the scene of the shot before it, 4 again. A "shots" list gives its first entry and
    // drops the rest, and a null action marks a reply that must fail.
    const struct {
        std::string reply;
        int64_t scene_no;
        const char* action;
    } cases[] = {
        {R"({"scene_no":4,"duration_s":9,"characters":["林晚"],"scene":"码头","action":" 单镜 "})", 4, "单镜"},
        {R"({"shots":[{"action":"第一个","scene_no":0},{"action":"第二个"}]})", 4, "第一个"},
        {R"(["林晚"])", 0, nullptr},
        {"```json\n{\"scene_no\":5,\"duration_s\":7,\"scene\":\"天台\",\"action\":\"围栏里\"}\n```", 5, "围栏里"},
    };
    // Three shots exist already. A failing case skips the increment, so the shot after it must
    // take the very next number without a gap.
    int64_t next = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        if (!c.action) {
            EXPECT_EQ(fails("shot_ai_continue", {{"episodeId", episode}}),
                      (Json{{"code", "E_LLM_FORMAT"}, {"detail", "bad shot"}}));
            continue;
        }
        const Outcome o = dispatcher->run("shot_ai_continue", {{"episodeId", episode}});
        ASSERT_EQ(o.kind, Outcome::Kind::Resolved) << o.body;
        const OJson view = OJson::parse(o.body);
        EXPECT_EQ(view.begin().key(), "action_prompt") << "members in ascending name order";
        EXPECT_EQ(view["shot_no"], next);
        // order_key is the shot number padded to six digits. The fixed prefix of five zeros fits
        // because next only runs from 4 to 6 here.
        EXPECT_EQ(view["order_key"], "00000" + std::to_string(next));
        EXPECT_EQ(view["scene_no"], c.scene_no);
        EXPECT_EQ(view["action_prompt"], c.action);
        EXPECT_EQ(Json::parse(o.body), ok("shot_list", {{"episodeId", episode}})[static_cast<size_t>(next - 1)]);
        ++next;
    }
    // Index 3 is shot 4, stored from the first case. Its two assets are the character 林晚 and the
    // scene 码头.
    const Json first_new = ok("shot_list", {{"episodeId", episode}})[3];
    EXPECT_EQ(first_new["duration_s"], 9);
    EXPECT_EQ(first_new["assets"].size(), 2u) << first_new;
    // Appending a single shot leaves the status alone, unlike a split, which moves a planning
    // episode to "scripted".
    EXPECT_EQ(rows("SELECT status FROM episode WHERE id=?", episode)[0]["status"], "planning");
}

// Shows the defaults for members the reply leaves out when there is no earlier shot to follow:
// scene 1, 5 seconds and a null dialogue.
TEST_F(Continuing, AnEpisodeWithoutShotsStartsAtShotOneInSceneOne) {
    reply(R"({"action":"开场"})");
    const Json view = ok("shot_ai_continue", {{"episodeId", first}});
    EXPECT_EQ(view["shot_no"], 1);
    EXPECT_EQ(view["order_key"], "000001");
    EXPECT_EQ(view["scene_no"], 1);
    EXPECT_EQ(view["duration_s"], 5);
    EXPECT_EQ(view["dialogue"], nullptr);
}

TEST_F(Continuing, UnreadableRepliesStoreNothing) {
    three_shots();
    // Two failures are told apart. Text that does not parse gives "llm returned invalid json", and
    // an upper-case ```JSON fence counts as such because it is not stripped. JSON of the wrong
    // shape gives "bad shot", including repeated members, positional arrays and objects without a
    // single known member.
    const struct {
        const char* reply;
        const char* detail;
    } cases[] = {
        {R"({"shots":[]})", "bad shot"},
        {R"({"shots":{"action":"a"}})", "bad shot"},
        {R"({"shots":[{"dialogue":null}]})", "bad shot"},
        {R"({"action":"a","action":"b"})", "bad shot"},
        {R"({"scene_no":"2"})", "bad shot"},
        {"42", "bad shot"},
        {"[1,2]", "bad shot"},
        {R"([5, 7, [], "天台", [], "位置式"])", "bad shot"},
        {"{}", "bad shot"},
        {R"({"note":"不是分镜"})", "bad shot"},
        {R"({"shots":[[1,2]]})", "bad shot"},
        {"```JSON\n{}\n```", "llm returned invalid json"},
        {"下一镜: 推门", "llm returned invalid json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        EXPECT_EQ(fails("shot_ai_continue", {{"episodeId", episode}}),
                  (Json{{"code", "E_LLM_FORMAT"}, {"detail", c.detail}}));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot WHERE episode_id=?", episode), 3);
    EXPECT_EQ(fails("shot_ai_continue", {{"episodeId", "missing"}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
}
}  // namespace

}  // namespace velmora
