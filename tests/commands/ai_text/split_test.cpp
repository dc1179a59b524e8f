/*
 * Checks the command that turns an episode's script into a list of shots. It covers the prompt,
 * the cleaning of each shot in the reply (scene number, duration, trimmed texts, asset names
 * matched to assets), and the numbering after shots that already exist. The rest is about storing
 * all or nothing: a bad reply or a failing insert must leave shots, picks and status as they were.
 * The fixture's queries read the tables directly, so the stored rows are checked as well as the
 * returned views.
 */
#include "writing_fixture.h"

#include <cstdio>

namespace velmora {

namespace {
// Ends with the script heading, so the script has to follow it directly in the expected prompt.
const std::string kSplitRules =
    "每镜 duration_s 为时长(整数 5-15 秒), 必须按本镜对白长度估算——中文约每秒 3.5 字, "
    "对白多的镜头要给足时间避免语速过快"
    "(如约 20 字给 8 秒、40 字给约 13 秒), 无对白按动作节奏给 5-8 秒; action 是具体的画面与运镜描述(不含对白); "
    "dialogue 是本镜对白(可空)。\n输出 JSON: {\"shots\":[{\"scene_no\":1,\"duration_s\":10,\"characters\":[\"名\"],"
    "\"scene\":\"名\",\"props\":[],\"action\":\"...\",\"dialogue\":\"...\"}]}\n剧本:\n";
const std::string kScript = "场1 外景·天台·夜\n林晚: 你来了。\n";

// Twenty and forty characters that count, with blanks of several kinds between them.
const std::string kTwenty = "一二三四 五六七八\t九十一二\n三四五六\u3000七八九十";
// Holds 40 characters and 8 blanks. The blanks must not count towards the speaking time, and they
// stay in the stored dialogue because only its ends are trimmed.
const std::string kForty = kTwenty + kTwenty;

class Splitting : public WritingFixture {
protected:
    Splitting() {
        lin = make_asset(project, "character", "林晚");
        lu = make_asset(project, "character", "陆川");
        roof = make_asset(project, "scene", "天台");
        ring = make_asset(project, "prop", "戒指");
        narrator = make_asset(project, "voice", "旁白");
        // Raises this asset to version 2 while the others stay at 1, so the test can tell whether
        // a pick records the current version or the first.
        ok("asset_update", {{"id", lin}, {"patch", {{"desc_prompt", "换了发型"}}}});
    }

    Json shots() {
        return rows(
            "SELECT shot_no, order_key, scene_no, duration_s, action_prompt, dialogue FROM shot "
            "WHERE episode_id=? ORDER BY shot_no",
            episode);
    }
    // Ordered by rowid, which follows the order of insertion, so the result also shows in which
    // order the picks were written.
    Json picks(const std::string& shot_id) {
        return rows(
            "SELECT sa.asset_id, sa.asset_version, sa.variant_key FROM shot_asset sa WHERE sa.shot_id=? "
            "ORDER BY sa.rowid",
            shot_id);
    }
    std::string status() { return rows("SELECT status FROM episode WHERE id=?", episode)[0]["status"]; }

    std::string project = make_project({{"title", "星河"}});
    std::string episode = make_episode(project, {{"script", kScript}});
    std::string lin, lu, roof, ring, narrator;
};

TEST_F(Splitting, RequestListsTheAssetNamesAndTheScript) {
    // Created after the fixture's assets and therefore listed last. The voice 旁白 is not among the
    // names offered to the model.
    make_asset(project, "character", "小雨");
    // A shot without any known member is refused, but the request can still be read.
    reply(R"({"shots":[{}]})");
    const Json request = sent("episode_split_shots", {{"episodeId", episode}});
    EXPECT_EQ(request["system"], kWriterSystem);
    EXPECT_EQ(request["json_mode"], true);
    EXPECT_EQ(request["max_tokens"], 4000);
    EXPECT_EQ(
        request["user"].get<std::string>(),
        "把以下第1集剧本拆解为适合 AI 视频生成的分镜列表。\n素材库可用素材(characters/scene/props 字段只能从中选, "
        "没有合适的留空):\n角色: 林晚、陆川、小雨\n场景: 天台\n道具: 戒指\n" +
            kSplitRules + kScript);
}

TEST_F(Splitting, ShotsAreAppendedWithTheirAssetsAndTheEpisodeIsScripted) {
    for (int i = 0; i < 3; ++i) make_shot(episode);
    Json list = Json::array();
    // Blanks around a name are ignored, so " 林晚 " and "林晚" are the same character and give one
    // pick. The unknown name gives none and does not fail the shot.
    list.push_back({{"scene_no", 1},
                    {"duration_s", 5},
                    {"characters", {" 林晚 ", "林晚", "无名氏"}},
                    {"scene", "天台"},
                    {"props", {"戒指"}},
                    {"action", "  推门  "},
                    {"dialogue", " 你来了。"}});
    // Scene numbers below 1 become 1, and so does a missing one: the last entry follows a shot in
    // scene 2 and still lands in scene 1. This differs from shot_ai_continue, which stays in the
    // scene of the shot before.
    list.push_back({{"scene_no", 0}, {"duration_s", 0}, {"characters", {"旁白"}}, {"dialogue", kTwenty}});
    list.push_back({{"scene_no", -2}, {"duration_s", 16}, {"action", " \n "}, {"dialogue", kForty}});
    list.push_back({{"scene_no", 3}, {"duration_s", 4}, {"dialogue", " \u3000 "}, {"scene", ""}});
    list.push_back(
        Json::parse(R"({"scene_no":2,"duration_s":15,"characters":["陆川"],"action":"远景","dialogue":"再见"})"));
    list.push_back({{"duration_s", -3}, {"dialogue", kForty + "一二三"}, {"note", "ignored"}});
    reply("```json\n" + Json{{"shots", list}}.dump() + "\n```");

    const Outcome o = dispatcher->run("episode_split_shots", {{"episodeId", episode}});
    ASSERT_EQ(o.kind, Outcome::Kind::Resolved) << o.body;
    const OJson views = OJson::parse(o.body);
    ASSERT_EQ(views.size(), 6u);

    const auto row = [](int64_t no, int64_t scene, int64_t seconds, const char* action, const Json& dialogue) {
        // Six digits and the closing zero take seven bytes. The cast is needed because int64_t is
        // not long long on every platform, while %lld expects exactly that.
        char key[8];
        std::snprintf(key, sizeof key, "%06lld", static_cast<long long>(no));
        return Json{{"shot_no", no},         {"order_key", key},        {"scene_no", scene},
                    {"duration_s", seconds}, {"action_prompt", action}, {"dialogue", dialogue}};
    };
    const Json stored = shots();
    ASSERT_EQ(stored.size(), 9u);
    // Durations from 5 to 15 are kept, and others are worked out from the dialogue. The expected
    // values match n / 3.5 rounded up plus 2: 20 characters give 6 + 2 = 8, 40 give 12 + 2 = 14,
    // and 43 give 13 + 2 = 15. So 16 seconds turns into 14 and is not just cut to 15. A dialogue
    // of blanks is stored as null, and that shot gets 5 seconds.
    const Json expected = {row(4, 1, 5, "推门", "你来了。"), row(5, 1, 8, "", kTwenty),
                           row(6, 1, 14, "", kForty),        row(7, 3, 5, "", nullptr),
                           row(8, 2, 15, "远景", "再见"),    row(9, 1, 15, "", kForty + "一二三")};
    // The offset of 3 skips the shots made at the start, which hold numbers 1 to 3.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i + 3], expected[i]);
    }

    // Picks: characters, then the scene, then props, at each asset's head version; unknown
    // names pass, repeated ones pick once, and the name alone decides (a voice too).
    EXPECT_EQ(picks(views[0]["id"].get<std::string>()), Json::parse(R"([{"asset_id":")" + lin +
                                                                    R"(","asset_version":2,"variant_key":null},
        {"asset_id":")" + roof + R"(","asset_version":1,"variant_key":null},
        {"asset_id":")" + ring + R"(","asset_version":1,"variant_key":null}])"));
    EXPECT_EQ(picks(views[1]["id"].get<std::string>())[0]["asset_id"], narrator);
    EXPECT_EQ(picks(views[3]["id"].get<std::string>()), Json::array());
    EXPECT_EQ(picks(views[4]["id"].get<std::string>())[0]["asset_id"], lu);

    // Each returned shot is the stored view with its members in ascending name order.
    std::vector<std::string> keys;
    // OJson keeps members in the order they were written, which is what makes this check possible.
    for (auto it = views[0].begin(); it != views[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"action_prompt", "assets", "dialogue", "duration_s", "episode_id",
                                              "gen_mode", "id", "last_task_status", "order_key", "scene_no",
                                              "selected_take_id", "shot_no", "take_count"}));
    std::vector<std::string> entry_keys;
    for (auto it = views[0]["assets"][0].begin(); it != views[0]["assets"][0].end(); ++it)
        entry_keys.push_back(it.key());
    EXPECT_EQ(entry_keys,
              (std::vector<std::string>{"asset_id", "asset_version", "kind", "name", "shot_id", "variant_key"}));
    const Json listed = ok("shot_list", {{"episodeId", episode}});
    // Parsed again as Json so that values are compared and member order is left out, having been
    // checked above.
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(Json::parse(views[i].dump()), listed[i + 3]);

    EXPECT_EQ(status(), "scripted");
}

// An episode that is already further on than planning must not be set back to "scripted" by
// another split.
TEST_F(Splitting, OnlyAPlanningEpisodeChangesStatus) {
    ok("episode_update", {{"id", episode}, {"patch", {{"status", "producing"}}}});
    reply(R"({"shots":[{"action":"a"}]})");
    ok("episode_split_shots", {{"episodeId", episode}});
    EXPECT_EQ(status(), "producing");
}

// A reply that cannot be stored whole stores nothing: no shot, no pick, the status as it was.
TEST_F(Splitting, FailuresLeaveTheEpisodeUnchanged) {
    // One shot from before, without assets, gives the counts to compare with: after each failure
    // there must be exactly 1 shot and 0 picks.
    make_shot(episode);
    const std::string good = R"({"scene_no":1,"characters":["林晚"],"action":"a","dialogue":"d"})";
    // Puts four valid shots in front of the one under test, each picking 林晚. If shots were stored
    // while the list was still being read, four rows and four picks would be left behind.
    const auto four_and = [&](const std::string& fifth) {
        return R"({"shots":[)" + good + "," + good + "," + good + "," + good + "," + fifth + "]}";
    };
    const Json quota = {{"status", 429}, {"body", {{"code", "E_QUOTA"}, {"message", "今日额度已用完"}}}};
    // An empty list has its own message, "no shots", while a wrong shape anywhere gives "bad shots
    // array". Numbers have to be written as integers, so 10.0 and 1e1 are refused although their
    // values are whole, and 9223372036854775808 is one more than int64_t can hold. One bad entry
    // refuses the whole list, even after valid ones.
    const struct {
        Json reply;
        const char* code;
        const char* detail;
    } cases[] = {
        {{{"content", R"({"shots":[]})"}}, "E_LLM_FORMAT", "no shots"},
        {{{"content", R"({"shot":[{}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":{"action":"a"}})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"([{"action":"a"}])"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"action":"a","dialogue":null}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"duration_s":10.0}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"scene_no":1e1}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"scene_no":9223372036854775808}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"characters":"林晚"}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"props":[1]}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[[1,5,[],"","","a","d",0]]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[[1,5,[],"","","a","d"]]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"action":"a"},{}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"action":"a"},[1,2]]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", R"({"shots":[{"action":"a","action":"b"}]})"}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", four_and(R"({"scene":["天台"]})")}}, "E_LLM_FORMAT", "bad shots array"},
        {{{"content", "```JSON\n" + four_and(good) + "\n```"}}, "E_LLM_FORMAT", "llm returned invalid json"},
        {{{"content", "好的, 分镜如下"}}, "E_LLM_FORMAT", "llm returned invalid json"},
        {quota, "E_QUOTA", "今日额度已用完"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        replies(Json::array({c.reply}));
        EXPECT_EQ(fails("episode_split_shots", {{"episodeId", episode}}),
                  (Json{{"code", c.code}, {"detail", c.detail}}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM shot WHERE episode_id=?", episode), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM shot_asset WHERE asset_id=?", lin), 0);
        EXPECT_EQ(status(), "planning");
    }
}

TEST_F(Splitting, AShotThatCannotBeStoredUndoesTheWholeSplit) {
    make_shot(episode);
    // RAISE(ABORT) makes SQLite undo only the statement that failed and leaves the transaction
    // open. The shots inserted before the fifth therefore disappear only if the command itself
    // rolls back.
    exec(
        "CREATE TRIGGER refuse_fifth BEFORE INSERT ON shot WHEN NEW.action_prompt = '第五镜' "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    Json list = Json::array();
    for (const char* action : {"一", "二", "三", "四", "第五镜", "六"})
        list.push_back({{"characters", {"林晚"}}, {"scene", "天台"}, {"action", action}});
    const std::string content = Json{{"shots", list}}.dump();
    reply(content);
    const Json error = fails("episode_split_shots", {{"episodeId", episode}});
    EXPECT_EQ(error["code"], "E_DB");
    // Looks for the trigger's text inside the detail, so other words around it do not matter.
    EXPECT_NE(error["detail"].get<std::string>().find("disk is full"), std::string::npos) << error;
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot WHERE episode_id=?", episode), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot_asset WHERE asset_id=?", lin), 0);
    EXPECT_EQ(status(), "planning");

    // A retry therefore stores every shot once, numbered on from the shot that was there.
    exec("DROP TRIGGER refuse_fifth");
    reply(content);
    EXPECT_EQ(ok("episode_split_shots", {{"episodeId", episode}}).size(), 6u);
    const Json stored = shots();
    ASSERT_EQ(stored.size(), 7u);
    // Numbers 1 to 7 without a gap or a repeat: the failed attempt has used up no shot number.
    for (int64_t i = 0; i < 7; ++i) EXPECT_EQ(stored[i]["shot_no"], i + 1);
    // One pick per new shot, six in all, so nothing from the first attempt was kept or stored
    // twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot_asset WHERE asset_id=?", lin), 6);
    EXPECT_EQ(status(), "scripted");
}

TEST_F(Splitting, NeedsAnEpisodeWithAScript) {
    EXPECT_EQ(fails("episode_split_shots", {{"episodeId", "missing"}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
    const std::string empty = make_episode(project);
    EXPECT_EQ(fails("episode_split_shots", {{"episodeId", empty}}),
              (Json{{"code", "E_PARAM"}, {"detail", "script is empty"}}));
    // The ideographic space counts as blank too, so this script is as empty as the missing one
    // above.
    ok("episode_update", {{"id", empty}, {"patch", {{"script", "\u3000\n "}}}});
    EXPECT_EQ(fails("episode_split_shots", {{"episodeId", empty}}),
              (Json{{"code", "E_PARAM"}, {"detail", "script is empty"}}));
    // The three refusals above happen before the model is asked, so no request is spent on them.
    EXPECT_TRUE(llm_requests().empty());
}
}  // namespace

}  // namespace velmora
