/*
 * Splits an episode's script into shots and stores them. The script and the project's asset names
 * go into the prompt, the answer is read in full into typed shots, and only then does a
 * transaction insert them and advance the episode's status. An unreadable answer therefore ends
 * the command before anything is written. The returned views are read back from the database in
 * insertion order.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/ai_text/reply_json.h"
#include "commands/ai_text/shot_insert.h"
#include "commands/ai_text/story_context.h"
#include "commands/ai_text/writer.h"
#include "commands/common/shot_rows.h"
#include "core/app_error.h"
#include "core/text.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

namespace {
constexpr std::string_view kSplitPrompt =
    "把以下第{}集剧本拆解为适合 AI 视频生成的分镜列表。\n素材库可用素材(characters/scene/props 字段只能从中选, "
    "没有合适的留空):\n角色: {}\n场景: {}\n道具: {}\n每镜 duration_s 为时长(整数 5-15 秒), 必须按本镜对白长度估算——"
    "中文约每秒 3.5 字, 对白多的镜头要给足时间避免语速过快(如约 20 字给 8 秒、40 字给约 13 秒), 无对白按动作节奏给 "
    "5-8 秒; action 是具体的画面与运镜描述(不含对白); dialogue 是本镜对白(可空)。\n输出 JSON: {\"shots\":[{"
    "\"scene_no\":1,\"duration_s\":10,\"characters\":[\"名\"],\"scene\":\"名\",\"props\":[],\"action\":\"...\","
    "\"dialogue\":\"...\"}]}\n剧本:\n{}";

// The "shots" member of the reply, every element a readable shot, at least one.
std::vector<SplitShot> proposed_shots(const ai_text::JsonReply& reply) {
    // Points into the reply, so it is valid only while the reply lives; the shots returned are
    // separate values.
    const Json* list = reply.value.is_object() && reply.value.contains("shots") ? &reply.value["shots"] : nullptr;
    if (reply.repeats_member || !list || !list->is_array()) throw AppError("E_LLM_FORMAT", "bad shots array");
    std::vector<SplitShot> shots;
    // One unreadable element refuses the whole list, since dropping it would leave a gap in the
    // story.
    for (const auto& element : *list) {
        auto shot = SplitShot::read(element);
        if (!shot) throw AppError("E_LLM_FORMAT", "bad shots array");
        shots.push_back(std::move(*shot));
    }
    if (shots.empty()) throw AppError("E_LLM_FORMAT", "no shots");
    return shots;
}
}  // namespace

OJson episode_split_shots(AppState& app, const std::string& episode_id) {
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, episode_id);
    const std::string& script = ai_text::script_of(ctx);
    if (text::is_blank(script)) throw AppError::param("script is empty");
    const ai_text::AssetNames names = ai_text::asset_names(*app.pool, ctx.project_id);
    std::string prompt =
        ai_text::fill(kSplitPrompt, {std::to_string(ctx.no), names.characters, names.scenes, names.props, script});
    // The model is asked before a connection is taken for the inserts, so neither a connection nor
    // the write lock is held here during the wait.
    const auto shots = proposed_shots(
        ai_text::parse_reply(ai_text::ask(*app.pool, ai_text::kWriterSystem, std::move(prompt), true, 4000)));

    // All shots, their picks and the status change commit together: a failure part-way leaves
    // nothing behind that a retry would duplicate.
    auto conn = app.pool->acquire();
    std::vector<std::string> ids;
    {
        // IMMEDIATE takes the write lock at the start, so no other writer can add a shot between
        // reading the next number and using it.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        int64_t shot_no = shot_rows::next_shot_no(*conn, episode_id);
        // Shot numbers run on across scenes: if the next number is 4, three shots get 4, 5 and 6.
        // A scene number below 1, including the 0 of a missing member, becomes 1.
        for (const auto& shot : shots)
            ids.push_back(ai_text::insert_shot(*conn, ctx.project_id, episode_id, shot,
                                               shot.scene_no >= 1 ? shot.scene_no : 1, shot_no++));
        // The WHERE clause leaves an episode in any other status as it is, so splitting again does
        // not set it back.
        SQLite::Statement status(*conn, "UPDATE episode SET status='scripted' WHERE id=? AND status='planning'");
        status.bind(1, episode_id);
        ai_text::exec_ignoring_failure(*conn, status);
        tx.commit();
    }
    OJson views = OJson::array();
    for (const auto& id : ids) views.push_back(ai_text::new_shot_view(*conn, id));
    return views;
}

}  // namespace velmora
