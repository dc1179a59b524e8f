#include "services/llm.h"

#include "support/cloud_fixture.h"

namespace velmora {

// Blanks, including U+3000, and fence marks are stripped from the ends before parsing. Opening
// marks may repeat and the closing one may be missing, so a fenced [1,2] without its end still
// gives the list. The json tag is case-sensitive, and prose before or after the fence makes the
// reply fail, as does a reply with nothing inside. A bare number or string counts as JSON.
TEST(LlmParseJson, FencesAndFailures) {
    struct Case {
        const char* reply;
        const char* parsed;  // nullptr: "E_LLM_FORMAT"
    };
    const Case cases[] = {
        {"```json\n{\"a\":1}\n```", R"({"a":1})"},
        {"```\n{\"a\":1}\n```", R"({"a":1})"},
        {"{\"a\":1}", R"({"a":1})"},
        {"\u3000 ```json```json{}``` \n", "{}"},
        {"```json\n[1,2]", "[1,2]"},
        {"42", "42"},
        {"\"text\"", "\"text\""},
        {"```JSON\n{\"a\":1}\n```", nullptr},
        {"Here it is: ```json\n{}\n```", nullptr},
        {"```json\n{}\n``` done", nullptr},
        {"", nullptr},
        {"``````", nullptr},
        {"{\"a\":", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        if (c.parsed) {
            EXPECT_EQ(llm::parse_json(c.reply), Json::parse(c.parsed));
            continue;
        }
        try {
            llm::parse_json(c.reply);
            // Reached only when nothing was thrown, so a bad reply that parses is reported.
            ADD_FAILURE() << "parsed";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.code(), "E_LLM_FORMAT");
            EXPECT_EQ(e.detail(), "llm returned invalid json");
        }
    }
}

class LlmTest : public CloudFixture {
protected:
    std::string complete(const std::string& system, const std::string& user, bool json_mode, int64_t max_tokens) {
        return llm::complete(*states.app->pool, {{"system", system}, {"user", user}}, json_mode, max_tokens);
    }
};

TEST_F(LlmTest, CompletionRequestAndReply) {
    // Has to run before sign_up(), since it checks the failure without an account.
    EXPECT_EQ(error_of([&] { complete("s", "u", false, 10); })["code"], "E_NOT_LOGGED_IN");
    sign_up();
    ok("settings_set", {{"key", "model_llm"}, {"value", "writer-2"}});
    cloud().post_control("llm/replies",
                         {{"replies",
                           {{{"content", "第一场"}},
                            {{"content", ""}},
                            {{"reply", {{"text", "no content"}}}},
                            {{"reply", {{"content", 5}}}},
                            {{"status", 429}, {"body", {{"code", "E_QUOTA"}, {"message", "used up"}}}}}}});
    // Sign-up and the settings come before this mark, so the first entry read below is the
    // completion request.
    mark_journal();
    EXPECT_EQ(complete("你是编剧", "写一场戏", true, 4000), "第一场");
    // The model comes from the model_llm setting and not from the caller, and the system message
    // must precede the user's.
    EXPECT_EQ(entries()[0]["body"],
              (Json{{"json_mode", true},
                    {"max_tokens", 4000},
                    {"messages",
                     {{{"content", "你是编剧"}, {"role", "system"}}, {{"content", "写一场戏"}, {"role", "user"}}}},
                    {"model", "writer-2"}}));
    EXPECT_EQ(complete("s", "u", false, 300), "") << "an empty text is a reply";
    // A missing content and one that is a number end in the same error, unlike the empty text
    // above.
    const Json empty = {{"code", "E_SERVER"}, {"detail", "empty llm response"}};
    EXPECT_EQ(error_of([&] { complete("s", "u", false, 300); }), empty);
    EXPECT_EQ(error_of([&] { complete("s", "u", false, 300); }), empty);
    EXPECT_EQ(error_of([&] { complete("s", "u", false, 300); }), (Json{{"code", "E_QUOTA"}, {"detail", "used up"}}));
}

// The stand-in's writer answers every structured request of the writing assistant with JSON
// that the contract accepts, fenced or not.
TEST_F(LlmTest, WriterRepliesParse) {
    sign_up();
    const std::string writer = "你是资深短剧策划与编剧, 擅长竖屏短剧。";
    const std::string reviewer = "你是资深影视制片监理与剧本医生。";
    const std::string story = "剧名: 《星河》\n角色: 林晚、陆川\n场景: 咖啡馆、天台\n道具: 戒指\n";
    struct Case {
        const char* name;
        std::string system, user;
        int64_t max_tokens;
        std::function<void(const Json&)> check;
    };
    // The returned check copies the member names, because the parameter is gone by the time it
    // runs. Presence is tested before the value, since a const Json must not be indexed with a
    // missing key.
    auto text_members = [](std::vector<std::string> keys) {
        return [keys](const Json& v) {
            for (const auto& k : keys) EXPECT_TRUE(v.contains(k) && v[k].is_string()) << k << " in " << v.dump();
        };
    };
    auto review = [](const Json& v) {
        EXPECT_TRUE(v["summary"].is_string());
        EXPECT_TRUE(v["issues"].is_array());
        EXPECT_TRUE(v["revised"].is_string());
    };
    auto shot_fields = [](const Json& s) {
        EXPECT_TRUE(s["scene_no"].is_number_integer()) << s.dump();
        EXPECT_TRUE(s["duration_s"].is_number_integer());
        EXPECT_TRUE(s["characters"].is_array());
        EXPECT_TRUE(s["props"].is_array());
        EXPECT_TRUE(s["scene"].is_string());
        EXPECT_TRUE(s["action"].is_string());
        EXPECT_TRUE(s["dialogue"].is_string());
    };
    const Case cases[] = {
        {"full draft", writer, story + "请一次性产出本集四项内容", 4000,
         text_members({"title", "logline", "recap", "script"})},
        {"shot review", reviewer, story + "\n当前审核第3镜", 2000, review},
        {"episode review", reviewer, story + "请作为制片监理审核本集", 4000, review},
        {"shot list", writer, "把以下第1集剧本拆解为适合 AI 视频生成的分镜列表\n" + story, 4000,
         [&](const Json& v) {
             // A failed assertion leaves only this check, so the loop still goes on to the next
             // case.
             ASSERT_TRUE(v["shots"].is_array());
             ASSERT_FALSE(v["shots"].empty());
             for (const auto& s : v["shots"]) shot_fields(s);
         }},
        {"next shot", writer, "为第1集续写【下一镜】\n" + story, 1200,
         [&](const Json& v) { shot_fields(v.contains("shots") ? v["shots"][0] : v); }},
        {"project names", writer, "根据以下关键词为一部竖屏 AI 短剧起名\n输出 {\"candidates\": [...]}", 1200,
         [](const Json& v) {
             ASSERT_TRUE(v["candidates"].is_array());
             ASSERT_FALSE(v["candidates"].empty());
             EXPECT_TRUE(v["candidates"][0]["title"].is_string());
             EXPECT_TRUE(v["candidates"][0]["logline"].is_string());
         }},
        {"asset description", writer, "为短剧《星河》的角色「林晚」写设定\n输出 {\"desc_prompt\": \"...\"}", 800,
         text_members({"desc_prompt"})},
    };
    for (bool fenced : {false, true}) {
        cloud().post_control("switches", {{"llm_fence", fenced}});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fenced ? " (fenced)" : ""));
            const std::string reply = complete(c.system, c.user, true, c.max_tokens);
            // Proves that the switch took effect; otherwise the second pass would just repeat the
            // first.
            if (fenced) EXPECT_TRUE(reply.starts_with("```json")) << reply;
            c.check(llm::parse_json(reply));
        }
    }
}

}  // namespace velmora
