/*
 * Lets the language model write the next shot of an episode and stores it. The episode, its asset
 * names and its shots so far are read first and put into one prompt. The reply must hold a usable
 * shot, or nothing is written. The model is asked before the write transaction opens, so the
 * database is not locked during that wait.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/ai_text/reply_json.h"
#include "commands/ai_text/shot_insert.h"
#include "commands/ai_text/story_context.h"
#include "commands/ai_text/writer.h"
#include "commands/common/shot_rows.h"
#include "core/app_error.h"
#include "core/text.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

namespace {
// The slots are filled in order: episode number, characters, scenes, props, shots so far, script
// reference, last scene number. The reference slot shares its line with the rules, so an empty
// reference leaves no blank line.
constexpr std::string_view kContinuePrompt =
    "为第{}集续写【下一镜】(只写 1 个分镜)。要自然承接已有分镜、贴合剧情与节奏。\n素材库(characters/scene/props "
    "只能从下列中精确选取, 没合适的留空):\n角色: {}\n场景: {}\n道具: {}\n已有分镜:\n{}\n{}规则: duration_s 整数 5-15 "
    "秒(按对白长度估算, 中文约每秒 3.5 字); action 是具体画面与运镜描述(不含对白); dialogue 是本镜对白(可空); "
    "scene_no 场次号(延续上一镜或进入新场, 上一镜为场{})。\n只输出一个 JSON 对象: {\"scene_no\":1,\"duration_s\":10,"
    "\"characters\":[\"名\"],\"scene\":\"名\",\"props\":[],\"action\":\"...\",\"dialogue\":\"...\"}";
constexpr std::string_view kShotLine = "镜{} 场{}: {}{}";
constexpr std::string_view kDialoguePart = " 「{}」";
constexpr std::string_view kNoShots = "(还没有任何分镜, 这是第 1 镜)";
// Ends in a newline of its own to push the rules that follow it onto the next line.
constexpr std::string_view kScriptReference = "剧本参考:\n{}\n";

// The episode's shots as the model reads them, and the scene of the last one (1 without shots).
struct ShotsSoFar {
    std::string lines;
    int64_t last_scene = 1;
};

ShotsSoFar shots_so_far(AppState& app, const std::string& episode_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement st(
        *conn, "SELECT shot_no, scene_no, action_prompt, dialogue FROM shot WHERE episode_id=? ORDER BY shot_no");
    st.bind(1, episode_id);
    ShotsSoFar out;
    const db::Row row(st);
    while (st.executeStep()) {
        const auto dialogue = row.opt_text("dialogue");
        // Overwritten by every row, so after the loop it holds the scene of the highest shot
        // number.
        out.last_scene = row.integer("scene_no");
        if (!out.lines.empty()) out.lines += "\n";
        // Shot 3 in scene 2 with action A and dialogue B reads "镜3 场2: A 「B」"; without dialogue
        // the last slot stays empty and the line ends after A.
        out.lines += ai_text::fill(
            kShotLine,
            {std::to_string(row.integer("shot_no")), std::to_string(out.last_scene), row.text("action_prompt"),
             dialogue && !dialogue->empty() ? ai_text::fill(kDialoguePart, {*dialogue}) : std::string()});
    }
    if (out.lines.empty()) out.lines = kNoShots;
    return out;
}

// The reply is the shot itself, or holds it first in a "shots" list.
SplitShot proposed_shot(const ai_text::JsonReply& reply) {
    const Json& value = reply.value;
    std::optional<SplitShot> shot;
    // A reply that names a member twice is ambiguous about which value was meant, so it is refused
    // without being read.
    if (!reply.repeats_member) {
        if (value.is_object() && value.contains("shots")) {
            const Json& list = value["shots"];
            // Further shots in the list are ignored, since one was asked for. An empty list, or a
            // member that is not a list, is read as null.
            shot = SplitShot::read(list.is_array() && !list.empty() ? list[0] : Json());
        } else {
            shot = SplitShot::read(value);
        }
    }
    if (!shot) throw AppError("E_LLM_FORMAT", "bad shot");
    return std::move(*shot);
}
}  // namespace

OJson shot_ai_continue(AppState& app, const std::string& episode_id) {
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, episode_id);
    const ai_text::AssetNames names = ai_text::asset_names(*app.pool, ctx.project_id);
    const ShotsSoFar so_far = shots_so_far(app, episode_id);
    const std::string& script = ai_text::script_of(ctx);
    // A blank script leaves out the whole reference, heading included.
    const std::string reference = text::is_blank(script) ? std::string() : ai_text::fill(kScriptReference, {script});
    std::string prompt =
        ai_text::fill(kContinuePrompt, {std::to_string(ctx.no), names.characters, names.scenes, names.props,
                                        so_far.lines, reference, std::to_string(so_far.last_scene)});
    const SplitShot shot = proposed_shot(
        ai_text::parse_reply(ai_text::ask(*app.pool, ai_text::kWriterSystem, std::move(prompt), true, 1200)));

    // Acquired only after the model has answered, so this function holds no connection of its own
    // while waiting.
    auto conn = app.pool->acquire();
    std::string id;
    {
        // Numbered under the write lock, so a concurrent split or continuation cannot take the same number.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        const int64_t shot_no = shot_rows::next_shot_no(*conn, episode_id);
        id = ai_text::insert_shot(*conn, ctx.project_id, episode_id, shot,
                                  shot.scene_no >= 1 ? shot.scene_no : so_far.last_scene, shot_no);
        tx.commit();
    }
    return ai_text::new_shot_view(*conn, id);
}

}  // namespace velmora
