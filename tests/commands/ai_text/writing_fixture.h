#pragma once
#include "support/app_fixture.h"
#include "support/devcloud_process.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A signed-in application pointed at a real velmora-devcloud (one per test process, reset
// before each test), with shortcuts for building a story through the production commands and
// for scripting and inspecting the language model's side.
class WritingFixture : public AppFixture {
protected:
    WritingFixture();
    static void TearDownTestSuite();

    static test_support::DevcloudProcess& cloud();

    // Queues scripted answers of the model, taken one per completion request.
    void replies(const Json& list);
    void reply(const std::string& content) { replies({{{"content", content}}}); }
    // The completion requests the stand-in received, oldest first, as sent.
    Json llm_requests();
    // The request that a command sent, as {"system", "user", "json_mode", "max_tokens"}; the
    // test fails unless it sent exactly one.
    Json sent(const std::string& command, const Json& args);

    std::string make_project(const Json& input);
    std::string make_episode(const std::string& project_id, const Json& patch = Json::object());
    std::string make_asset(const std::string& project_id, const std::string& kind, const std::string& name,
                           const Json& more = Json::object());
    std::string make_shot(const std::string& episode_id, const Json& patch = Json::object());

    void exec(const std::string& sql);
    int64_t count(const std::string& sql, const std::string& bound);
    // Rows of a query with one bound text, each as an object keyed by column name.
    Json rows(const std::string& sql, const std::string& bound);
};

// The system prompts as the model must receive them.
inline const std::string kWriterSystem =
    "你是资深短剧策划与编剧, 熟悉竖屏短剧的节奏(强钩子、快反转)。严格按用户要求的格式输出, 不要输出任何额外说明。";
inline const std::string kReviewerSystem =
    "你是资深影视制片监理与剧本医生。你审核短剧内容的全片上下文一致性、主角性格一致性、主要人物关系一致性、剧情逻辑与漏"
    "洞、"
    "以及内容合规(暴力/色情/敏感等)。只指出真实存在的问题, 不无中生有; 建议具体可执行。";

}  // namespace velmora
