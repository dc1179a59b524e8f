/*
 * Has the model review one shot or a whole episode script and returns its verdict as JSON. Both
 * commands load the story context from the database, fill their prompt with it and pass the result
 * to review, which sends it, parses the answer and checks its shape. The queries here only read:
 * the revised text goes back to the caller and is not stored.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/ai_text/reply_json.h"
#include "commands/ai_text/review_result.h"
#include "commands/ai_text/story_context.h"
#include "commands/ai_text/writer.h"
#include "core/app_error.h"
#include "core/text.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
constexpr std::string_view kReviewerSystem =
    "你是资深影视制片监理与剧本医生。你审核短剧内容的全片上下文一致性、主角性格一致性、主要人物关系一致性、剧情逻辑与漏"
    "洞、"
    "以及内容合规(暴力/色情/敏感等)。只指出真实存在的问题, 不无中生有; 建议具体可执行。";

// The four placeholders take the context, scene number, action and dialogue in that order. The
// braces of the JSON sample never stand as an adjacent pair, which would look like a fifth
// placeholder.
constexpr std::string_view kShotReviewPrompt =
    "{}\n当前审核第{}场的一个分镜:\n动作/运镜: {}\n对白: {}\n\n请检查该分镜与角色性格、人物关系、剧情语境是否一致, "
    "动作/对白是否清晰可拍、有无违和或漏洞、内容是否合规。只输出 JSON: {\"summary\":\"一句话评价\",\"issues\":[{"
    "\"category\":\"一致性|性格|关系|剧情|审核\",\"severity\":\"high|medium|low\",\"title\":\"\",\"detail\":\"\","
    "\"suggestion\":\"\"}],\"revised\":\"修订后的动作/运镜描述(采纳建议; 无需改则原样返回动作描述)\"}。"
    "没有问题时 issues 用空数组。";

constexpr std::string_view kEpisodeReviewPrompt =
    "{}\n以下是第{}集剧本:\n{}\n\n请作为制片监理审核本集, 检查: 全片上下文一致性、主角性格一致性、主要人物关系一致性、"
    "剧情逻辑/漏洞、内容合规。只输出 JSON: "
    "{\"summary\":\"一句话总体评价\",\"issues\":[{\"category\":\"一致性|性格|关系|"
    "剧情|审核\",\"severity\":\"high|medium|low\",\"title\":\"简短问题\",\"detail\":\"具体说明(引用剧本处)\","
    "\"suggestion\":\"具体修改建议\"}],\"revised\":\"采纳全部建议后的完整修订剧本(保持原格式与场次结构; "
    "若无需改动则原样返回剧本)\"}。没有问题时 issues 用空数组。";

// An answer that is JSON but not a review is refused rather than shown as an empty review.
OJson review(AppState& app, std::string prompt, int64_t max_tokens) {
    const auto reply =
        ai_text::parse_reply(ai_text::ask(*app.pool, kReviewerSystem, std::move(prompt), true, max_tokens));
    std::optional<ReviewResult> result;
    // A repeated member leaves the result empty, so it ends in the same error as a reply of the
    // wrong shape.
    if (!reply.repeats_member) result = ReviewResult::read(reply.value);
    if (!result) throw AppError("E_LLM_FORMAT", "bad review");
    return result->to_json();
}

struct ShotText {
    std::string episode_id;
    int64_t scene_no = 0;
    std::string action;
    std::optional<std::string> dialogue;
};

// The connection is held only until this returns, so it is not tied up while the context is read
// or the model answers.
ShotText read_shot(AppState& app, const std::string& shot_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn, "SELECT episode_id, scene_no, action_prompt, dialogue FROM shot WHERE id=?");
    st.bind(1, shot_id);
    if (!st.executeStep()) throw AppError::not_found("shot");
    const db::Row row(st);
    return {row.text("episode_id"), row.integer("scene_no"), row.text("action_prompt"), row.opt_text("dialogue")};
}
}  // namespace

OJson shot_ai_review(AppState& app, const std::string& shot_id) {
    const ShotText shot = read_shot(app, shot_id);
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, shot.episode_id);
    const std::string context = ai_text::context_block(*app.pool, ctx);
    return review(app,
                  ai_text::fill(kShotReviewPrompt,
                                {context, std::to_string(shot.scene_no), shot.action, ai_text::shown(shot.dialogue)}),
                  2000);
}

OJson episode_ai_review(AppState& app, const std::string& episode_id) {
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, episode_id);
    const std::string context = ai_text::context_block(*app.pool, ctx);
    const std::string& script = ai_text::script_of(ctx);
    // Checked before the model is asked, so an episode without a script sends no request.
    if (text::is_blank(script)) throw AppError::param("script is empty");
    // The prompt asks for the complete revised script back, and the limit is twice that of a shot
    // review.
    return review(app, ai_text::fill(kEpisodeReviewPrompt, {context, std::to_string(ctx.no), script}), 4000);
}

}  // namespace velmora
