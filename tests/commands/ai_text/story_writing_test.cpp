/*
 * Checks what the episode writing commands send to the language model and what they make of its
 * answers. Request tests queue a reply, run a command and compare the captured prompts, JSON flag
 * and token limit with text assembled here; outcome tests look at the returned value and at the
 * episode row. StoryWriting fills a project in its constructor and BareStory keeps one nearly
 * empty, so the same commands are seen with and without stored material. User prompts are compared
 * in full, so a changed word or line break in the production text must be repeated in these
 * constants.
 */
#include "writing_fixture.h"

namespace velmora {

namespace {
// Ends without a line break because it is the last piece of the script prompt.
const std::string kScriptFormat =
    "格式: 每场以「场N 内景/外景·场景名·时间」开头, 动作行直接描写, 对白行「角色名: 台词」。适合竖屏短剧节奏, 单集 "
    "8-12 场, "
    "每场可拆成 ≤15 秒的镜头。";
// Not built from kScriptFormat: the wording and punctuation of its format part differ slightly, so
// an edit to one does not carry over to the other.
const std::string kFullFormat =
    "请一次性产出本集四项内容: title(标题, 简短有钩子)、logline(本集梗概, 一句话)、recap(前情摘要, 100 字以内, "
    "供后续集写作参考)、script(完整剧本)。\n剧本格式: 每场以「场N 内景/外景·场景名·时间」开头, 动作行直接描写, "
    "对白行「角色名: 台词」; 竖屏短剧节奏, 单集 8-12 场, 每场可拆成 ≤15 秒镜头。\n只输出 JSON 对象: "
    "{\"title\":\"\",\"logline\":\"\",\"recap\":\"\",\"script\":\"\"}";
// Its final line break, followed by the one that opens the task text, makes the blank line between
// the context and the task.
const std::string kClosingRule =
    "重要约束: 剧本中出现的角色、场景、道具名必须与上面列出的素材名完全一致, 不要另造名称; "
    "场次标题格式「场N 内景/外景·场景名·时间」里的场景名只能用「可用场景」中的名称。\n";

// Episode 3 of a project with characters, scenes, props, a voice and earlier episodes: the
// story context lists the assets at their newest versions in the order they were made, kind
// by kind, and the recaps of the earlier episodes as stored; another project's story stays out.
class StoryWriting : public WritingFixture {
protected:
    StoryWriting() {
        // This character and recap would turn up in the expected context if the assets or episodes
        // were read without limiting them to the project.
        const std::string other = make_project({{"title", "别的剧"}});
        make_asset(other, "character", "路人");
        make_episode(other, {{"recap", "别的剧的前情"}});

        // The kinds are created interleaved, prop first, so the context's order of characters,
        // scenes and props cannot come from creation order alone.
        make_asset(project, "prop", "戒指", {{"desc_prompt", "一枚银戒"}});
        const std::string lin = make_asset(project, "character", "林晚", {{"persona_prompt", "旧的性格"}});
        // The update appends a second version, so the context must read 外冷内热 and not the persona
        // of version one.
        ok("asset_update", {{"id", lin}, {"patch", {{"persona_prompt", "外冷内热"}}}});
        make_asset(project, "scene", "天台", {{"desc_prompt", "夜晚的天台"}});
        // With no persona given the context shows "-", whereas the empty description of 怀表 below
        // stays empty: a missing text and an empty one are printed differently.
        make_asset(project, "character", "陆川");
        // A voice has no block in the context, so this name must not appear in the prompt.
        make_asset(project, "voice", "旁白");
        make_asset(project, "scene", "咖啡馆");
        make_asset(project, "prop", "怀表", {{"desc_prompt", ""}});
        make_episode(project, {{"recap", "林晚醒来。"}, {"script", "场1 内景·天台·夜\n林晚醒来。"}});
        // The blank recap separates two commands: the story context prints it as stored, while the
        // previous-recap command passes over it and uses the trimmed script instead.
        make_episode(project, {{"recap", " \n"}, {"script", "  第二集剧本\n"}});
        // Created after two others, which makes it episode 3; the episode added next must stay out
        // of its prompts, being later.
        current = make_episode(project, {{"script", kScript}});
        make_episode(project, {{"recap", "后来的事"}});
    }

    // The line breaks at both ends show that the script enters the prompts untrimmed.
    static constexpr const char* kScript = "\n场1 内景·天台·夜\n林晚: 你来了。\n\n";
    // The line for episode 2 ends in two spaces and two line breaks: the separator's space, the
    // stored " \n", then the list's own line break.
    const std::string kContext =
        "剧名: 《星河之约》\n题材: 都市,悬疑\n全剧梗概: 失忆的女主寻找真相。\n"
        "角色(名字必须原样使用):\n- 林晚: 外冷内热\n- 陆川: -\n"
        "可用场景(场次标题的场景名必须从中选用):\n- 天台: 夜晚的天台\n- 咖啡馆: 咖啡馆的样子\n"
        "可用道具(出现道具时须用这些名称):\n- 戒指: 一枚银戒\n- 怀表: \n"
        "前情摘要:\n- 第1集: 林晚醒来。\n- 第2集:  \n\n"
        "当前: 第3集 《未命名》, 本集梗概: -\n" +
        kClosingRule;

    // Member initialisers run after the base constructor has signed in and before the constructor
    // body, so the body can already use the project id.
    std::string project =
        make_project({{"title", "星河之约"}, {"genre", "都市,悬疑"}, {"logline", "失忆的女主寻找真相。"}});
    std::string current;
};

TEST_F(StoryWriting, ScriptContinuesTheStoredScriptWithinTheStoryContext) {
    reply("  场2 外景·咖啡馆·日\n");
    const Json request = sent("episode_ai_write_script", {{"episodeId", current}, {"instruction", "多一些反转"}});
    EXPECT_EQ(request["system"], kWriterSystem);
    EXPECT_EQ(request["json_mode"], false);
    EXPECT_EQ(request["max_tokens"], 4000);
    EXPECT_EQ(request["user"].get<std::string>(), kContext + "\n以下是本集已有剧本, 请续写后续场次(只输出新增部分):\n" +
                                                      kScript + "\n补充要求: 多一些反转\n" + kScriptFormat);

    reply("  场2 外景·咖啡馆·日\n");
    // The leading spaces and final line break of the reply survive, and leaving the instruction
    // out is accepted.
    EXPECT_EQ(ok("episode_ai_write_script", {{"episodeId", current}}), "  场2 外景·咖啡馆·日\n")
        << "the model's text comes back untouched";
    EXPECT_EQ(rows("SELECT script FROM episode WHERE id=?", current)[0]["script"], kScript) << "nothing is stored";
}

TEST_F(StoryWriting, FullDraftContinuesTheStoredScript) {
    reply(R"({"title":"第三集","logline":"真相","recap":"摘要","script":"场1"})");
    // A null instruction counts as none and is printed as "-".
    const Json request = sent("episode_ai_write_full", {{"episodeId", current}, {"instruction", nullptr}});
    EXPECT_EQ(request["system"], kWriterSystem);
    EXPECT_EQ(request["json_mode"], true);
    EXPECT_EQ(request["max_tokens"], 4000);
    EXPECT_EQ(request["user"].get<std::string>(), kContext +
                                                      "\n任务: 在以下已有剧本基础上续写并完善本集(输出完整剧本):\n" +
                                                      kScript + "\n补充要求: -\n" + kFullFormat);
}

TEST_F(StoryWriting, PreviousRecapPrefersRecapsOverScripts) {
    reply("前情提要：林晚醒来。");
    const Json request = sent("episode_ai_prev_recap", {{"episodeId", current}});
    EXPECT_EQ(request["system"], kWriterSystem);
    EXPECT_EQ(request["json_mode"], false);
    EXPECT_EQ(request["max_tokens"], 400);
    // Episode 2 contributes its script without the outer spaces and line break, since its recap is
    // only white space; episode 4 is left out.
    EXPECT_EQ(request["user"].get<std::string>(),
              "以下是短剧《星河之约》前面各集的剧情, 请概括成一段「前情提要」(150 字以内), 供创作第 3 集时衔接参考, "
              "只输出摘要正文:\n第1集: 林晚醒来。\n第2集: 第二集剧本\n");

    reply(" 前情提要：林晚醒来。\n");
    EXPECT_EQ(ok("episode_ai_prev_recap", {{"episodeId", current}}), " 前情提要：林晚醒来。\n");
}

TEST_F(StoryWriting, RecapIsStoredTrimmed) {
    // This answer is stored as the episode's recap as well; each case below overwrites it.
    reply("x");
    const Json request = sent("episode_ai_recap", {{"episodeId", current}});
    EXPECT_EQ(request["system"], kWriterSystem);
    EXPECT_EQ(request["json_mode"], false);
    EXPECT_EQ(request["max_tokens"], 300);
    EXPECT_EQ(
        request["user"].get<std::string>(),
        std::string("以下是短剧《星河之约》第3集剧本, 用 100 字以内概括本集剧情(供后续集写作参考), 只输出摘要:\n") +
            kScript);

    // The ideographic space in the first reply must be trimmed like an ordinary one. A blank reply
    // is no failure: it stores and returns an empty text, replacing the earlier recap.
    const struct {
        const char* reply;
        const char* recap;
    } cases[] = {{"\n\u3000 林晚等来了陆川。 \n", "林晚等来了陆川。"}, {" \n ", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        EXPECT_EQ(ok("episode_ai_recap", {{"episodeId", current}}), c.recap);
        EXPECT_EQ(rows("SELECT recap FROM episode WHERE id=?", current)[0]["recap"], c.recap);
    }
}

// A project without assets, an episode with a title and logline but no script.
class BareStory : public WritingFixture {
protected:
    std::string project = make_project({{"title", "空白"}, {"genre", ""}});
    std::string episode = make_episode(project, {{"title", "开端"}, {"logline", "一切开始"}});
    // The empty genre prints as nothing and the absent project logline as "-". Without assets or
    // earlier recaps their headings vanish too.
    const std::string kContext = "剧名: 《空白》\n题材: \n全剧梗概: -\n当前: 第1集 《开端》, 本集梗概: 一切开始\n";
};

TEST_F(BareStory, WritersStartAfreshWithoutClosingRule) {
    reply("场1");
    // An empty instruction is kept as given, so nothing follows the label; the full draft below,
    // sent without one, shows "-".
    EXPECT_EQ(sent("episode_ai_write_script", {{"episodeId", episode}, {"instruction", ""}})["user"].get<std::string>(),
              kContext + "\n请写出本集完整剧本。\n补充要求: \n" + kScriptFormat);
    // An empty object is refused as a draft, but sent() looks only at the request and ignores the
    // command's outcome.
    reply("{}");
    EXPECT_EQ(sent("episode_ai_write_full", {{"episodeId", episode}})["user"].get<std::string>(),
              kContext + "\n任务: 从头创作本集。\n补充要求: -\n" + kFullFormat);
}

TEST_F(BareStory, OneAssetBringsItsBlockAndTheClosingRule) {
    // One prop is enough to bring the closing rule, and no empty headings for characters or scenes
    // appear with it. The voice adds nothing.
    make_asset(project, "prop", "怀表", {{"desc_prompt", "旧怀表"}});
    make_asset(project, "voice", "旁白");
    reply("场1");
    EXPECT_EQ(sent("episode_ai_write_script", {{"episodeId", episode}})["user"].get<std::string>(),
              "剧名: 《空白》\n题材: \n全剧梗概: -\n可用道具(出现道具时须用这些名称):\n- 怀表: 旧怀表\n"
              "当前: 第1集 《开端》, 本集梗概: 一切开始\n" +
                  kClosingRule + "\n请写出本集完整剧本。\n补充要求: -\n" + kScriptFormat);
}

TEST_F(BareStory, PreviousRecapOfTheFirstEpisodeIsEmptyWithoutAsking) {
    EXPECT_EQ(ok("episode_ai_prev_recap", {{"episodeId", episode}}), "");
    // An empty recap and a blank script leave the third episode with nothing to summarise, the
    // same as having no predecessor.
    make_episode(project, {{"recap", ""}, {"script", " \t"}});
    const std::string third = make_episode(project);
    EXPECT_EQ(ok("episode_ai_prev_recap", {{"episodeId", third}}), "") << "earlier episodes without any text";
    // Covers both calls above, since the journal is inspected once at the end.
    EXPECT_TRUE(llm_requests().empty());
}

TEST_F(BareStory, FullDraftTakesTheTextMembersOfTheReply) {
    // The first reply shuffles the members and adds an unknown one, which is dropped, while spaces
    // and line breaks inside the texts stay. The second is wrapped in a code fence and has just a
    // title; the absent members become empty texts.
    const struct {
        const char* reply;
        const char *title, *logline, *recap, *script;
    } cases[] = {
        {R"({"script":"场1\n","recap":"摘要","logline":"梗概","title":" 标题 ","extra":1})", " 标题 ", "梗概", "摘要",
         "场1\n"},
        {"```json\n{\"title\":\"只有标题\"}\n```", "只有标题", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        // The raw body is needed because the order of its members is part of the check.
        const Outcome o = dispatcher->run("episode_ai_write_full", {{"episodeId", episode}});
        ASSERT_EQ(o.kind, Outcome::Kind::Resolved) << o.body;
        OJson draft;
        draft["title"] = c.title;
        draft["logline"] = c.logline;
        draft["recap"] = c.recap;
        draft["script"] = c.script;
        EXPECT_EQ(o.body, draft.dump()) << "members in the order title, logline, recap, script";
    }
}

// A reply that is JSON but no draft would empty the editor's four fields: it is refused.
TEST_F(BareStory, FullDraftRefusesRepliesOfAnotherShape) {
    // A member of the wrong type spoils the draft even beside a valid title, as with the null
    // script, while an absent one is tolerated as long as some known member is a text. A title
    // given twice is refused rather than resolved to either value.
    for (const char* content : {R"({"title":7,"logline":null,"recap":["x"],"script":{"a":1}})",
                                R"({"title":"标题","script":null})", R"(["标题","梗概","摘要","剧本"])", "{}",
                                R"({"name":"标题"})", R"({"title":"a","title":"b"})", R"("剧本")"}) {
        SCOPED_TRACE(content);
        reply(content);
        EXPECT_EQ(fails("episode_ai_write_full", {{"episodeId", episode}}),
                  (Json{{"code", "E_LLM_FORMAT"}, {"detail", "bad draft"}}));
    }
}

TEST_F(BareStory, RecapNeedsAScript) {
    // The null round must come first: it performs no update and so meets the episode as created,
    // before the later rounds store an empty and then a blank script.
    for (const Json& script : {Json(nullptr), Json(""), Json(" \n\u3000")}) {
        if (!script.is_null()) ok("episode_update", {{"id", episode}, {"patch", {{"script", script}}}});
        EXPECT_EQ(fails("episode_ai_recap", {{"episodeId", episode}}),
                  (Json{{"code", "E_PARAM"}, {"detail", "script is empty"}}));
    }
    EXPECT_TRUE(llm_requests().empty()) << "the model is not asked";
    EXPECT_TRUE(rows("SELECT recap FROM episode WHERE id=?", episode)[0]["recap"].is_null());
}
}  // namespace

}  // namespace velmora
