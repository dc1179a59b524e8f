/*
 * Checks the commands that ask the language model for project names and for asset descriptions.
 * For each, one test compares the request built from the arguments and the stored project, and
 * another feeds scripted replies and compares the outcome. Replies are queued before the command
 * runs, and successful results are compared as raw text, so member order and compact form count. A
 * last test shows that a bad kind or an unknown project ends the command before any request goes
 * out.
 */
#include "writing_fixture.h"

namespace velmora {

namespace {
// The prompt asks for five candidates, but the number is not enforced on the reply: the test of
// usable candidates gets seven back.
const std::string kAskNames =
    "输出 JSON: {\"candidates\":[{\"title\":\"片名(2-8字)\",\"logline\":\"一句话梗概(30字内)\"}]}, 共 5 个候选。";
// The JSON example is left open here. The expected prompt closes it with "}", after kAskPersona
// when the asset is a character.
const std::string kAskDescription =
    "输出 JSON: {\"desc_prompt\":\"标准描述块(将注入视频生成提示词, 具体可视化的外观描述, 80字内, 不含运镜)\"";
// Begins with a comma because it continues the object opened in kAskDescription.
const std::string kAskPersona = ",\"persona_prompt\":\"性格描述块(供 AI 写剧本参考: 性格/动机/说话方式, 60字内)\"";

using Suggestions = WritingFixture;

TEST_F(Suggestions, ProjectNamesRequest) {
    // Keywords lose their outer white space, the ideographic space included, and blank ones are
    // still sent as an empty text. An absent or null genre becomes 不限, while an empty genre stays
    // empty.
    const struct {
        Json args;
        const char* keywords;
        const char* genre;
    } cases[] = {
        {{{"keywords", " \n重生 复仇\u3000"}}, "重生 复仇", "不限"},
        {{{"keywords", "重生"}, {"genre", nullptr}}, "重生", "不限"},
        {{{"keywords", "重生"}, {"genre", ""}}, "重生", ""},
        {{{"keywords", " \t"}, {"genre", "都市"}}, "", "都市"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        reply(R"({"candidates":[{"title":"t"}]})");
        const Json request = sent("ai_suggest_project", c.args);
        EXPECT_EQ(request["system"], kWriterSystem);
        EXPECT_EQ(request["json_mode"], true);
        EXPECT_EQ(request["max_tokens"], 1200);
        EXPECT_EQ(request["user"].get<std::string>(),
                  std::string("根据以下关键词为一部竖屏 AI 短剧起名并写一句话梗概。\n关键词: ") + c.keywords +
                      "\n题材: " + c.genre + "\n" + kAskNames);
    }
}

TEST_F(Suggestions, ProjectNamesAreTheUsableCandidates) {
    // In the first case seven of ten entries remain: the numeric title, the entry without a title
    // and the bare string are dropped. An empty title is still a text and stays, its numeric
    // logline turning into an empty one. When no entry is usable, or the list is absent or no
    // array, the command fails.
    const struct {
        const char* reply;
        const char* result;  // nullptr: "no candidates"
    } cases[] = {
        {R"({"candidates":[{"title":"一"},{"title":"二","logline":"梗概"},{"title":3},{"logline":"x"},"三",
            {"title":"","logline":7},{"title":" 五 "},{"title":"六"},{"title":"七"},{"title":"八"}]})",
         R"([{"title":"一","logline":""},{"title":"二","logline":"梗概"},{"title":"","logline":""},{"title":" 五 ","logline":""},{"title":"六","logline":""},{"title":"七","logline":""},{"title":"八","logline":""}])"},
        {R"({"candidates":[]})", nullptr},
        {R"({"candidates":{"title":"t"}})", nullptr},
        {R"({"candidates":[{"name":"t"}]})", nullptr},
        {R"([{"title":"t"}])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        const Outcome o = dispatcher->run("ai_suggest_project", {{"keywords", "重生"}});
        if (c.result) {
            EXPECT_EQ(o.kind, Outcome::Kind::Resolved);
            // Compared as text, so the spaces around 五 must survive and title must precede
            // logline.
            EXPECT_EQ(o.body, c.result);
        } else {
            EXPECT_EQ(o.kind, Outcome::Kind::Failed);
            EXPECT_EQ(Json::parse(o.body), (Json{{"code", "E_LLM_FORMAT"}, {"detail", "no candidates"}}));
        }
    }
}

TEST_F(Suggestions, AssetRequestCarriesTheProjectAndAsksForAPersonaOnlyForCharacters) {
    const std::string full =
        make_project({{"title", "雾港"}, {"genre", "悬疑"}, {"logline", "港口疑案"}, {"style_prompt", "胶片质感"}});
    // Covers both kinds of nothing: the absent genre and style print as "-", the empty logline as
    // an empty text.
    const std::string bare = make_project({{"title", "空白"}, {"logline", ""}});
    // Name and hint follow the same rule as the project's fields. Null or absent gives the
    // placeholder, (未定, 请自拟) for the name and "-" for the hint, while an empty text is printed as
    // it is.
    const struct {
        Json args;
        std::string user;
    } cases[] = {
        {{{"projectId", full}, {"kind", "character"}, {"name", "林晚"}, {"hint", "冷静"}},
         "为短剧《雾港》设计一个角色。\n剧集信息: 题材 悬疑 / 梗概 港口疑案 / 画风 胶片质感\n角色名称: 林晚 / "
         "用户补充: 冷静\n" +
             kAskDescription + kAskPersona + "}"},
        {{{"projectId", bare}, {"kind", "scene"}, {"name", nullptr}},
         "为短剧《空白》设计一个场景。\n剧集信息: 题材 - / 梗概  / 画风 -\n场景名称: (未定, 请自拟) / 用户补充: -\n" +
             kAskDescription + "}"},
        {{{"projectId", bare}, {"kind", "prop"}, {"name", ""}, {"hint", ""}},
         "为短剧《空白》设计一个道具。\n剧集信息: 题材 - / 梗概  / 画风 -\n道具名称:  / 用户补充: \n" +
             kAskDescription + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // A description alone is an acceptable reply even for the character, whose prompt also
        // asks for a persona.
        reply(R"({"desc_prompt":"d"})");
        const Json request = sent("asset_ai_suggest", c.args);
        EXPECT_EQ(request["system"], kWriterSystem);
        EXPECT_EQ(request["json_mode"], true);
        EXPECT_EQ(request["max_tokens"], 800);
        EXPECT_EQ(request["user"].get<std::string>(), c.user);
    }
}

TEST_F(Suggestions, AssetSuggestionIsTheDescriptionAndAnyPersona) {
    const std::string project = make_project({{"title", "雾港"}});
    // The description must be a text, though an empty one will do, and without it the suggestion
    // fails. The persona is optional: a number in its place becomes null, and one that arrives for
    // a scene is passed on although it was not asked for.
    const struct {
        const char* kind;
        const char* reply;
        const char* result;  // nullptr: "no desc_prompt"
    } cases[] = {
        {"character", R"({"persona_prompt":"沉默","desc_prompt":" 黑衣 "})",
         R"({"desc_prompt":" 黑衣 ","persona_prompt":"沉默"})"},
        {"character", R"({"desc_prompt":"黑衣","persona_prompt":5})",
         R"({"desc_prompt":"黑衣","persona_prompt":null})"},
        {"scene", R"({"desc_prompt":"","persona_prompt":"多余"})", R"({"desc_prompt":"","persona_prompt":"多余"})"},
        {"prop", R"({"desc_prompt":7})", nullptr},
        {"prop", R"({"desc_prompt":null})", nullptr},
        {"prop", R"({"persona_prompt":"p"})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        reply(c.reply);
        const Outcome o = dispatcher->run("asset_ai_suggest", {{"projectId", project}, {"kind", c.kind}});
        if (c.result) {
            EXPECT_EQ(o.kind, Outcome::Kind::Resolved);
            EXPECT_EQ(o.body, c.result);
        } else {
            EXPECT_EQ(Json::parse(o.body), (Json{{"code", "E_LLM_FORMAT"}, {"detail", "no desc_prompt"}}));
        }
    }
}

TEST_F(Suggestions, AssetKindAndProjectAreCheckedBeforeAsking) {
    const std::string project = make_project({{"title", "雾港"}});
    const Json bad_kind = {{"code", "E_PARAM"}, {"detail", "kind must be character|scene|prop"}};
    // Kinds are matched exactly, so a capital letter or a leading space is enough for a refusal. A
    // voice is refused here although assets of that kind exist.
    for (const char* kind : {"voice", "Character", " prop", ""})
        EXPECT_EQ(fails("asset_ai_suggest", {{"projectId", project}, {"kind", kind}}), bad_kind) << kind;
    // With both the kind and the project wrong, the missing project is reported, so the project is
    // looked up before the kind is judged.
    for (const char* kind : {"voice", "character"})
        EXPECT_EQ(fails("asset_ai_suggest", {{"projectId", "missing"}, {"kind", kind}}),
                  (Json{{"code", "E_NOT_FOUND"}, {"detail", "row not found"}}))
            << kind;
    EXPECT_TRUE(llm_requests().empty());
}
}  // namespace

}  // namespace velmora
