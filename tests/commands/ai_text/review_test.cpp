/*
 * Checks the two review commands, one for a single shot and one for a whole episode. Both prompts
 * start from the same story context, add the text under review and end with a fixed request for
 * JSON. The replies are then read into a review with a fixed set of members, or refused as a
 * whole. The last test covers targets that cannot be reviewed, where no request may be sent.
 */
#include "writing_fixture.h"

namespace velmora {

namespace {
// The categories and severities listed here are only asked for. A reply with other values is still
// accepted, as the first case of RepliesAreReadStrictly shows.
const std::string kShotAsk =
    "请检查该分镜与角色性格、人物关系、剧情语境是否一致, 动作/对白是否清晰可拍、有无违和或漏洞、内容是否合规。只输出 "
    "JSON: "
    "{\"summary\":\"一句话评价\",\"issues\":[{\"category\":\"一致性|性格|关系|剧情|审核\",\"severity\":\"high|medium|"
    "low\","
    "\"title\":\"\",\"detail\":\"\",\"suggestion\":\"\"}],\"revised\":\"修订后的动作/运镜描述(采纳建议; "
    "无需改则原样返回动作描述)\"}。没有问题时 issues 用空数组。";
// Here "revised" means the full script, while in kShotAsk it means the action text of one shot.
const std::string kEpisodeAsk =
    "请作为制片监理审核本集, 检查: "
    "全片上下文一致性、主角性格一致性、主要人物关系一致性、剧情逻辑/漏洞、内容合规。只输出 JSON: "
    "{\"summary\":\"一句话总体评价\",\"issues\":[{\"category\":\"一致性|性格|关系|剧情|审核\",\"severity\":\"high|"
    "medium|low\","
    "\"title\":\"简短问题\",\"detail\":\"具体说明(引用剧本处)\",\"suggestion\":\"具体修改建议\"}],\"revised\":"
    "\"采纳全部建议后的完整修订剧本(保持原格式与场次结构; 若无需改动则原样返回剧本)\"}。没有问题时 issues 用空数组。";

class Reviews : public WritingFixture {
protected:
    Reviews() { make_asset(project, "character", "林晚", {{"persona_prompt", "倔强"}}); }

    // The command's answer as the front end receives it, members in their order.
    std::string answer(const std::string& command, const Json& args) {
        const Outcome o = dispatcher->run(command, args);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(o.kind, Outcome::Kind::Resolved) << o.body;
        return o.body;
    }

    std::string project = make_project({{"title", "雾港"}, {"genre", "悬疑"}, {"logline", "港口疑案"}});
    std::string episode = make_episode(project, {{"title", "来客"}, {"script", "场1 外景·码头·夜\n林晚: 谁?\n"}});
    // The dash stands where the episode has no synopsis. Scene and prop lists are missing
    // altogether because the project has only a character, so adding another asset to the fixture
    // would change this text.
    const std::string kContext =
        "剧名: 《雾港》\n题材: 悬疑\n全剧梗概: 港口疑案\n角色(名字必须原样使用):\n- 林晚: 倔强\n"
        "当前: 第1集 《来客》, 本集梗概: -\n"
        "重要约束: 剧本中出现的角色、场景、道具名必须与上面列出的素材名完全一致, 不要另造名称; "
        "场次标题格式「场N 内景/外景·场景名·时间」里的场景名只能用「可用场景」中的名称。\n";
};

TEST_F(Reviews, ShotReviewAsksAboutTheShotInItsStory) {
    // The two shots differ in dialogue: one has none, which is shown as "-", and the other an
    // empty one, which stays empty. The action goes out untrimmed, hence the double blank in the
    // expected text. The second shot names no scene and comes out in scene 2 like the one before
    // it, so their order matters.
    const std::string silent = make_shot(episode, {{"scene_no", 2}, {"action_prompt", " 林晚推门 "}});
    const std::string quiet = make_shot(episode, {{"action_prompt", "远景"}, {"dialogue", ""}});
    // An empty object is refused as a review, yet the request has been recorded by then and can be
    // compared.
    reply("{}");
    const Json request = sent("shot_ai_review", {{"shotId", silent}});
    EXPECT_EQ(request["system"], kReviewerSystem);
    EXPECT_EQ(request["json_mode"], true);
    EXPECT_EQ(request["max_tokens"], 2000);
    EXPECT_EQ(request["user"].get<std::string>(),
              kContext + "\n当前审核第2场的一个分镜:\n动作/运镜:  林晚推门 \n对白: -\n\n" + kShotAsk);
    reply("{}");
    EXPECT_EQ(sent("shot_ai_review", {{"shotId", quiet}})["user"].get<std::string>(),
              kContext + "\n当前审核第2场的一个分镜:\n动作/运镜: 远景\n对白: \n\n" + kShotAsk);
}

TEST_F(Reviews, EpisodeReviewAsksAboutTheWholeScript) {
    reply("{}");
    const Json request = sent("episode_ai_review", {{"episodeId", episode}});
    EXPECT_EQ(request["system"], kReviewerSystem);
    EXPECT_EQ(request["json_mode"], true);
    EXPECT_EQ(request["max_tokens"], 4000);
    // The script ends with a newline of its own, which together with the two that follow it gives
    // three in a row.
    EXPECT_EQ(request["user"].get<std::string>(),
              kContext + "\n以下是第1集剧本:\n场1 外景·码头·夜\n林晚: 谁?\n\n\n" + kEpisodeAsk);
}

// Replies that are JSON give a review when they fit it and a format failure when they do not:
// an empty review would read as "nothing to fix".
TEST_F(Reviews, RepliesAreReadStrictly) {
    // A null review marks a reply that must fail. A member left out becomes "" or an empty list,
    // but null or a wrong type is refused. Unknown members are dropped as long as a known one is
    // present, so {"verdict":"好"} fails, and so does an issue that is just {}. Repeated names fail
    // at both levels.
    const struct {
        const char* reply;
        const char* review;
    } cases[] = {
        {R"({"revised":"改","issues":[{"suggestion":"补景别","detail":"d","title":"t","severity":"严重","category":"其他"}],"summary":" 好 ","x":null})",
         R"({"summary":" 好 ","issues":[{"category":"其他","severity":"严重","title":"t","detail":"d","suggestion":"补景别"}],"revised":"改"})"},
        {R"({"summary":"只有评价"})", R"({"summary":"只有评价","issues":[],"revised":""})"},
        {R"({"issues":[{"title":"只有标题"}]})",
         R"({"summary":"","issues":[{"category":"","severity":"","title":"只有标题","detail":"","suggestion":""}],"revised":""})"},
        {"```\n{\"summary\":\"围栏\"}\n```", R"({"summary":"围栏","issues":[],"revised":""})"},
        {"```json{\"summary\":\"围栏\"}```", R"({"summary":"围栏","issues":[],"revised":""})"},
        {R"({"summary":null})", nullptr},
        {R"({"summary":"s","issues":{"title":"t"}})", nullptr},
        {R"({"summary":"s","issues":[{"severity":3}]})", nullptr},
        {R"({"summary":"s","issues":[null]})", nullptr},
        {R"({"summary":"s","issues":[["a","b","c","d","e","f"]]})", nullptr},
        {R"(["s",[],"r","extra"])", nullptr},
        {R"(["评价",[{"title":"t"}]])", nullptr},
        {R"({"summary":"s","issues":[{}]})", nullptr},
        {R"({"verdict":"好"})", nullptr},
        {"{}", nullptr},
        {R"({"summary":"s","summary":"t"})", nullptr},
        {R"({"summary":"s","issues":[{"title":"a","title":"b"}]})", nullptr},
        {R"("一段文字")", nullptr},
        {"42", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        if (c.review) {
            // Compared as text, so the order of the members counts: the first case sends "revised"
            // first and must get "summary" first back.
            EXPECT_EQ(answer("episode_ai_review", {{"episodeId", episode}}), c.review);
        } else {
            // The refused replies here are all well-formed JSON, so the detail is "bad review" and
            // not the message for text that does not parse.
            EXPECT_EQ(fails("episode_ai_review", {{"episodeId", episode}}),
                      (Json{{"code", "E_LLM_FORMAT"}, {"detail", "bad review"}}));
        }
    }
}

TEST_F(Reviews, MissingTargetsAndEmptyScripts) {
    EXPECT_EQ(fails("shot_ai_review", {{"shotId", "nope"}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "shot"}}));
    EXPECT_EQ(fails("episode_ai_review", {{"episodeId", "nope"}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
    const std::string shot = make_shot(episode);
    // A script of nothing but blanks counts as empty, just like a missing one.
    ok("episode_update", {{"id", episode}, {"patch", {{"script", " \n\t"}}}});
    EXPECT_EQ(fails("episode_ai_review", {{"episodeId", episode}}),
              (Json{{"code", "E_PARAM"}, {"detail", "script is empty"}}));
    // Has to come before the reply below is used, because the shot review that follows does send a
    // request.
    EXPECT_TRUE(llm_requests().empty());
    reply(R"({"summary":"可以拍"})");
    EXPECT_EQ(answer("shot_ai_review", {{"shotId", shot}}), R"({"summary":"可以拍","issues":[],"revised":""})")
        << "the shots of an episode without a script can still be reviewed";
}
}  // namespace

}  // namespace velmora
