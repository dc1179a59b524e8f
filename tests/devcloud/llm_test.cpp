// The stand-in's writer: every writing request of the app gets a reply of the shape that request
// reads, built from the names in its prompt; scripted replies and switches come first.
#include "api_client.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::Reply;
using nlohmann::json;

// These tests send the writing prompts of the app to the completion route and check that each
// reply has the form its prompt asks for and reuses the names found in it. Prompts are put
// together from the shared texts below plus a task, and go out through complete, or through
// complete_json when the content is itself JSON. The last two tests set scripted replies or
// switches through dc before sending, since those change what the next calls return. The expected
// values are tied to the wording of the shared texts, so the two have to be edited together.
const std::string kWriter =
    "你是资深短剧策划与编剧, 熟悉竖屏短剧的节奏(强钩子、快反转)。严格按用户要求的格式输出, "
    "不要输出任何额外说明。";
// The system text for the review requests; the other requests in these tests use kWriter.
const std::string kReviewer =
    "你是资深影视制片监理与剧本医生。你审核短剧内容的全片上下文一致性、主角性格一致性、主要人物关系一致性、剧"
    "情逻辑与漏洞、"
    "以及内容合规(暴力/色情/敏感等)。只指出真实存在的问题, 不无中生有; 建议具体可执行。";

// The names listed here are what replies are searched for: 苏念 as a speaker, 旧书店 in scene headings
// and 牛皮信封 as a prop. Renaming one breaks those checks.
const std::string kContext =
    "剧名: 《雨夜来信》\n题材: 悬疑\n全剧梗概: 一封旧信揭开往事\n"
    "角色(名字必须原样使用):\n- 苏念: 冷静的记者\n- 顾言: 沉默的律师\n"
    "可用场景(场次标题的场景名必须从中选用):\n- 旧书店: 昏暗的老店\n"
    "可用道具(出现道具时须用这些名称):\n- 牛皮信封: 泛黄\n"
    "当前: 第2集 《未命名》, 本集梗概: -\n"
    "重要约束: 剧本中出现的角色、场景、道具名必须与上面列出的素材名完全一致, 不要另造名称; "
    "场次标题格式「场N 内景/外景·场景名·时间」里的场景名只能用「可用场景」中的名称。\n";

// Later checks depend on its layout: it stops at scene 2, only scene 1 mentions the envelope, and
// scene 1 has two lines of dialogue, the first spoken by 苏念.
const std::string kScript =
    "场1 内景·旧书店·夜\n苏念推开门，手里拿着牛皮信封。\n苏念: 这封信是谁寄来的？\n顾言: 你不该打开它。\n\n"
    "场2 外景·旧书店·夜\n雨越下越大。\n顾言: 走吧。\n";

struct Request {
    const char* what;
    // A reference, so the string must outlive the Request. The file-level constants do; a
    // shorter-lived string could leave it dangling.
    const std::string& system;
    std::string user;
    bool json_mode;
    int max_tokens;
};

class LlmTest : public ::testing::Test {
protected:
    test_support::DevcloudProcess dc;
    Api api{dc};
    std::string token = api.sign_in("writer@x.cn");

    // Sends the system text and then the user text as two messages, and returns the reply
    // unchecked so that tests can also look at refusals.
    Reply complete(const Request& r) {
        return api.post("/v1/ai/llm/complete",
                        {{"json_mode", r.json_mode},
                         {"max_tokens", r.max_tokens},
                         {"model", ""},
                         {"messages", json::array({{{"role", "system"}, {"content", r.system}},
                                                   {{"role", "user"}, {"content", r.user}}})}},
                        token);
    }
    // Parses twice in effect: the reply body is JSON, and its content member is a string that
    // holds JSON again. Content that does not parse throws and fails the test. The status check is
    // an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
    json complete_json(const Request& r) {
        Reply reply = complete(r);
        EXPECT_EQ(reply.status, 200) << r.what << ": " << reply.raw;
        return json::parse(reply.body["content"].get<std::string>());
    }
};

// True when each key is present and holds a string; an empty string passes. Presence is tested
// first because reading a missing key from a const json object is undefined.
bool all_strings(const json& obj, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (!obj.contains(k) || !obj[k].is_string()) return false;
    return true;
}

TEST_F(LlmTest, TextRequestsGetTextBuiltFromTheStory) {
    Request script{"write script", kWriter,
                   kContext +
                       "请写出本集完整剧本。\n补充要求: -\n格式: 每场以「场N 内景/外景·场景名·时间」开头, "
                       "动作行直接描写, "
                       "对白行「角色名: 台词」。适合竖屏短剧节奏, 单集 8-12 场, 每场可拆成 ≤15 秒的镜头。",
                   false, 4000};
    const std::string text = complete(script).body["content"];
    EXPECT_TRUE(text.starts_with("场1 内景·旧书店·")) << text;
    // The prompt asks for 8 to 12 scenes, so a heading for scene 8 shows that the lower bound is
    // met.
    EXPECT_NE(text.find("场8 "), std::string::npos);
    EXPECT_NE(text.find("苏念: "), std::string::npos);
    EXPECT_NE(text.find("牛皮信封"), std::string::npos);

    // The copy keeps the system text, mode and token limit; only the user text is replaced.
    Request more = script;
    more.user = kContext + "以下是本集已有剧本, 请续写后续场次(只输出新增部分):\n" + kScript +
                "\n补充要求: -\n格式: 每场以「场N 内景/外景·场景名·时间」开头, 动作行直接描写, "
                "对白行「角色名: 台词」。";
    // The script passed in ends with scene 2, so the new part has to begin with scene 3 and not
    // repeat what is there.
    EXPECT_TRUE(complete(more).body["content"].get<std::string>().starts_with("场3 "));

    Request recap{
        "recap", kWriter,
        "以下是短剧《雨夜来信》第2集剧本, 用 100 字以内概括本集剧情(供后续集写作参考), 只输出摘要:\n" + kScript, false,
        300};
    const std::string summary = complete(recap).body["content"];
    // The summary must draw on the script's own action line, not on a stock sentence.
    EXPECT_NE(summary.find("苏念推开门"), std::string::npos) << summary;

    Request prev{"previous recap", kWriter,
                 "以下是短剧《雨夜来信》前面各集的剧情, 请概括成一段「前情提要」(150 字以内), 供创作第 3 "
                 "集时衔接参考, 只输出摘要正文:\n"
                 "第1集: 苏念收到信\n第2集: 顾言现身\n",
                 false, 400};
    const std::string prev_text = complete(prev).body["content"];
    EXPECT_TRUE(prev_text.starts_with("前情提要：")) << prev_text;
    EXPECT_NE(prev_text.find("顾言现身"), std::string::npos);
}

TEST_F(LlmTest, JsonRequestsGetTheShapeTheyRead) {
    json full = complete_json(
        {"write full", kWriter,
         kContext + "任务: 从头创作本集。\n补充要求: -\n请一次性产出本集四项内容: title(标题, 简短有钩子)、"
                    "logline(本集梗概, 一句话)、recap(前情摘要, 100 字以内, 供后续集写作参考)、script(完整剧本)。\n"
                    "只输出 JSON 对象: {\"title\":\"\",\"logline\":\"\",\"recap\":\"\",\"script\":\"\"}",
         true, 4000});
    EXPECT_TRUE(all_strings(full, {"title", "logline", "recap", "script"})) << full.dump();
    EXPECT_NE(full["script"].get<std::string>().find("旧书店"), std::string::npos);

    // The object returned is a temporary, so the shots are copied into a value; a reference to
    // them would dangle after this statement.
    json shots = complete_json(
        {"split", kWriter,
         "把以下第2集剧本拆解为适合 AI 视频生成的分镜列表。\n素材库可用素材(characters/scene/props "
         "字段只能从中选, 没有合适的留空):\n"
         "角色: 苏念、顾言\n场景: 旧书店\n道具: 牛皮信封\n每镜 duration_s 为时长(整数 5-15 秒)。\n输出 JSON: "
         "{\"shots\":[]}\n剧本:\n" +
             kScript,
         true, 4000})["shots"];
    // One shot comes back for each scene of the script. The check is fatal because the lines below
    // index both shots.
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0]["scene_no"], 1);
    EXPECT_EQ(shots[0]["characters"], json::array({"苏念", "顾言"}));
    EXPECT_EQ(shots[0]["scene"], "旧书店");
    EXPECT_EQ(shots[0]["props"], json::array({"牛皮信封"}));
    // Scene 1 has two spoken lines; the shot carries the first one, without the speaker's name.
    EXPECT_EQ(shots[0]["dialogue"], "这封信是谁寄来的？");
    EXPECT_EQ(shots[1]["scene_no"], 2);
    for (const auto& s : shots) {
        EXPECT_GE(s["duration_s"].get<int>(), 5);
        EXPECT_LE(s["duration_s"].get<int>(), 15);
        EXPECT_TRUE(all_strings(s, {"scene", "action", "dialogue"}));
    }

    json next = complete_json({"continue", kWriter,
                               "为第2集续写【下一镜】(只写 1 "
                               "个分镜)。要自然承接已有分镜、贴合剧情与节奏。\n素材库(characters/scene/props "
                               "只能从下列中精确选取, 没合适的留空):\n"
                               "角色: 苏念、顾言\n场景: 旧书店\n道具: \n已有分镜:\n镜1 场3: 苏念回头 「等等」\n规则: "
                               "duration_s 整数 5-15 秒; scene_no 场次号(延续上一镜或进入新场, 上一镜为场3)。\n"
                               "只输出一个 JSON 对象: {\"scene_no\":1}",
                               true, 1200});
    // The previous shot in the prompt belongs to scene 3, and the new one stays in it.
    EXPECT_EQ(next["scene_no"], 3);
    EXPECT_EQ(next["scene"], "旧书店");
    // The prompt's prop line is empty, which must give an empty list and not a list holding an
    // empty name.
    EXPECT_EQ(next["props"], json::array());
    EXPECT_EQ(next["characters"].size(), 1u);

    json candidates = complete_json(
        {"project titles", kWriter,
         "根据以下关键词为一部竖屏 AI 短剧起名并写一句话梗概。\n关键词: 重生 复仇\n题材: 不限\n"
         "输出 JSON: {\"candidates\":[{\"title\":\"片名(2-8字)\",\"logline\":\"一句话梗概(30字内)\"}]}, 共 5 "
         "个候选。",
         true, 1200})["candidates"];
    ASSERT_EQ(candidates.size(), 5u);
    for (const auto& c : candidates) EXPECT_TRUE(all_strings(c, {"title", "logline"}));

    // The character prompt's output format names two members, the prop prompt's only one, and each
    // reply must follow its own format.
    const std::string asset_prompt =
        "为短剧《雨夜来信》设计一个角色。\n剧集信息: 题材 悬疑 / 梗概 - / 画风 -\n角色名称: 苏念 / 用户补充: "
        "短发\n"
        "输出 JSON: {\"desc_prompt\":\"标准描述块\",\"persona_prompt\":\"性格描述块\"}";
    json character = complete_json({"character", kWriter, asset_prompt, true, 800});
    EXPECT_TRUE(all_strings(character, {"desc_prompt", "persona_prompt"}));
    EXPECT_TRUE(character["desc_prompt"].get<std::string>().starts_with("苏念"));
    // No name is given here and the prompt asks for one to be made up, so the text is checked for
    // its type only.
    json prop = complete_json({"prop", kWriter,
                               "为短剧《雨夜来信》设计一个道具。\n剧集信息: 题材 悬疑 / 梗概 - / 画风 "
                               "-\n道具名称: (未定, 请自拟) / 用户补充: -\n"
                               "输出 JSON: {\"desc_prompt\":\"标准描述块\"}",
                               true, 800});
    EXPECT_TRUE(prop["desc_prompt"].is_string());
    EXPECT_FALSE(prop.contains("persona_prompt"));
}

TEST_F(LlmTest, ReviewsReadAsReviewResults) {
    json shot = complete_json(
        {"shot review", kReviewer,
         kContext + "\n当前审核第1场的一个分镜:\n动作/运镜: 苏念推门而入\n对白: -\n\n请检查该分镜。只输出 JSON: {}",
         true, 2000});
    EXPECT_TRUE(all_strings(shot, {"summary", "revised"}));
    // The loop below passes on an empty list, so this check is what guarantees that issues is a
    // list at all.
    ASSERT_TRUE(shot["issues"].is_array());
    for (const auto& i : shot["issues"])
        EXPECT_TRUE(all_strings(i, {"category", "severity", "title", "detail", "suggestion"}));
    EXPECT_TRUE(shot["revised"].get<std::string>().starts_with("苏念推门而入"));

    json episode = complete_json({"episode review", kReviewer,
                                  kContext + "\n以下是第2集剧本:\n" + kScript +
                                      "\n\n请作为制片监理审核本集, 检查: 全片上下文一致性。只输出 JSON: {}",
                                  true, 4000});
    // The revised script must equal the original character for character, including its final line
    // break, although the prompt carries more text before and after it.
    EXPECT_EQ(episode["revised"], kScript);
    EXPECT_EQ(episode["issues"].size(), 1u);
}

TEST_F(LlmTest, ScriptedRepliesComeFirstInOrder) {
    // Three forms are queued: a plain content, an error status with its body, and a whole reply
    // object given under "reply". Each serves one call, in the order listed.
    dc.post_control(
        "llm/replies",
        {{"replies", json::array({{{"content", "scripted one"}},
                                  {{"status", 429}, {"body", {{"code", "E_QUOTA"}, {"message", "used up"}}}},
                                  {{"reply", {{"content", 7}}}}})}});
    Request any{"any", kWriter, "随便写点什么", false, 100};
    EXPECT_EQ(complete(any).body["content"], "scripted one");
    Reply quota = complete(any);
    EXPECT_EQ(quota.status, 429);
    EXPECT_EQ(quota.body["code"], "E_QUOTA");
    // The content is a number, not text: a scripted reply is passed on as given, which makes
    // wrongly typed answers possible.
    EXPECT_EQ(complete(any).body["content"], 7);
    EXPECT_TRUE(complete(any).body["content"].is_string());  // the writer again
}

TEST_F(LlmTest, FenceAndDailyQuotaSwitches) {
    // The fence changes how content is wrapped, and the quota allows two calls before refusing.
    dc.post_control("switches", {{"llm_fence", true}, {"llm_daily_quota", 2}});
    Request titles{"titles", kWriter,
                   "根据以下关键词为一部竖屏 AI 短剧起名并写一句话梗概。\n关键词: 猫\n题材: 喜剧\n输出 JSON: "
                   "{\"candidates\":[]}",
                   true, 1200};
    // complete is used rather than complete_json, because the fence around the content would make
    // json::parse throw.
    const std::string fenced = complete(titles).body["content"];
    ASSERT_TRUE(fenced.starts_with("```json\n")) << fenced;
    EXPECT_TRUE(fenced.ends_with("\n```"));
    EXPECT_EQ(complete(titles).status, 200);
    // Two calls have been answered by now, which uses up the quota of 2, so this one is refused.
    Reply third = complete(titles);
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.body["code"], "E_QUOTA");
}

}  // namespace

}  // namespace velmora
