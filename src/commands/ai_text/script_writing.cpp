/*
 * Has the model write an episode's script, either as plain script text or as a draft with title,
 * logline, recap and script. Both commands build their prompt through script_prompt and differ in
 * the templates they pass and in how they treat the answer: the first returns the text as it came,
 * the second parses it as a strict record. Neither stores the result.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/ai_text/reply_json.h"
#include "commands/ai_text/story_context.h"
#include "commands/ai_text/writer.h"
#include "core/app_error.h"
#include "core/text.h"

namespace velmora {

namespace {
constexpr std::string_view kScriptContinueTask = "以下是本集已有剧本, 请续写后续场次(只输出新增部分):\n{}";
constexpr std::string_view kScriptNewTask = "请写出本集完整剧本。";
constexpr std::string_view kScriptPrompt =
    "{}\n{}\n补充要求: {}\n格式: 每场以「场N 内景/外景·场景名·时间」开头, 动作行直接描写, 对白行「角色名: 台词」。"
    "适合竖屏短剧节奏, 单集 8-12 场, 每场可拆成 ≤15 秒的镜头。";

// This task asks for the complete script, whereas kScriptContinueTask asks for the added scenes
// alone. A caller therefore has to treat the two results differently: one replaces the stored
// script, the other follows it.
constexpr std::string_view kFullContinueTask = "在以下已有剧本基础上续写并完善本集(输出完整剧本):\n{}";
constexpr std::string_view kFullNewTask = "从头创作本集。";
constexpr std::string_view kFullPrompt =
    "{}\n任务: {}\n补充要求: {}\n请一次性产出本集四项内容: title(标题, 简短有钩子)、logline(本集梗概, 一句话)、"
    "recap(前情摘要, 100 字以内, 供后续集写作参考)、script(完整剧本)。\n剧本格式: 每场以「场N 内景/外景·场景名·时间」"
    "开头, 动作行直接描写, 对白行「角色名: 台词」; 竖屏短剧节奏, 单集 8-12 场, 每场可拆成 ≤15 秒镜头。\n"
    "只输出 JSON 对象: {\"title\":\"\",\"logline\":\"\",\"recap\":\"\",\"script\":\"\"}";

// The user prompt of both script writers: the story, the task (continue the stored script
// when there is one, else start afresh) and the user's instruction.
std::string script_prompt(AppState& app, const std::string& episode_id, const std::optional<std::string>& instruction,
                          std::string_view prompt, std::string_view continue_task, std::string_view new_task) {
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, episode_id);
    const std::string context = ai_text::context_block(*app.pool, ctx);
    // The reference points into ctx, or at a shared empty string when no script is stored, so ctx
    // must outlive its use.
    const std::string& script = ai_text::script_of(ctx);
    const std::string task = text::is_blank(script) ? std::string(new_task) : ai_text::fill(continue_task, {script});
    return ai_text::fill(prompt, {context, task, ai_text::shown(instruction)});
}

}  // namespace

OJson episode_ai_write_script(AppState& app, const std::string& episode_id,
                              const std::optional<std::string>& instruction) {
    std::string prompt =
        script_prompt(app, episode_id, instruction, kScriptPrompt, kScriptContinueTask, kScriptNewTask);
    // The answer is free text, so JSON mode is off and no shape is checked.
    return ai_text::ask(*app.pool, ai_text::kWriterSystem, std::move(prompt), false, 4000);
}

OJson episode_ai_write_full(AppState& app, const std::string& episode_id,
                            const std::optional<std::string>& instruction) {
    std::string prompt = script_prompt(app, episode_id, instruction, kFullPrompt, kFullContinueTask, kFullNewTask);
    const auto reply =
        ai_text::parse_reply(ai_text::ask(*app.pool, ai_text::kWriterSystem, std::move(prompt), true, 4000));
    OJson draft = OJson::object();
    try {
        // Thrown inside the try so that a repeated member ends in the same E_LLM_FORMAT error as a
        // member of the wrong type.
        if (reply.repeats_member) throw ai_text::Misfit{};
        const auto m = ai_text::record_members(reply.value, {"title", "logline", "recap", "script"});
        // A missing member becomes empty text: a reply holding only a title gives a draft with
        // three empty texts, while one holding none of the four is refused by record_members.
        draft["title"] = ai_text::text_member(m[0]);
        draft["logline"] = ai_text::text_member(m[1]);
        draft["recap"] = ai_text::text_member(m[2]);
        draft["script"] = ai_text::text_member(m[3]);
    } catch (const ai_text::Misfit&) { throw AppError("E_LLM_FORMAT", "bad draft"); }
    return draft;
}

}  // namespace velmora
