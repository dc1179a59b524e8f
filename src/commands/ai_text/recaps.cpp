/*
 * Summarises episodes with the language model. One command condenses an episode's own script and
 * stores the result as its recap; the other condenses the episodes before it and returns the text
 * without storing it. The second builds on the first: a stored recap stands in for the full script
 * of its episode.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/ai_text/story_context.h"
#include "commands/ai_text/writer.h"
#include "core/app_error.h"
#include "core/field_limits.h"
#include "core/text.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
constexpr std::string_view kRecapPrompt =
    "以下是短剧《{}》第{}集剧本, 用 100 字以内概括本集剧情(供后续集写作参考), 只输出摘要:\n{}";
constexpr std::string_view kPrevLine = "第{}集: {}\n";
constexpr std::string_view kPrevPrompt =
    "以下是短剧《{}》前面各集的剧情, 请概括成一段「前情提要」(150 字以内), 供创作第 {} 集时衔接参考, "
    "只输出摘要正文:\n{}";

// One line per earlier episode that has a text: its recap, or its script when the recap is blank.
std::string earlier_episodes(AppState& app, const EpisodeCtx& ctx) {
    auto conn = app.pool->acquire();
    // The strict comparison leaves out the current episode, and the order gives the model the
    // story from first to last.
    SQLite::Statement st(*conn, "SELECT no, recap, script FROM episode WHERE project_id=? AND no<? ORDER BY no");
    st.bind(1, ctx.project_id);
    st.bind(2, ctx.no);
    std::string out;
    db::Row row(st);
    while (st.executeStep()) {
        const auto recap = row.opt_text("recap");
        // A recap of blanks only counts as none, so the script is used in full.
        const std::string story = recap && !text::is_blank(*recap) ? *recap : row.text("script");
        // An episode with neither text adds no line, so the numbers in the summary may have gaps,
        // such as episodes 1 and 3.
        if (!text::is_blank(story))
            out += ai_text::fill(kPrevLine, {std::to_string(row.integer("no")), text::trim(story)});
    }
    return out;
}
}  // namespace

OJson episode_ai_recap(AppState& app, const std::string& episode_id) {
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, episode_id);
    const std::string& script = ai_text::script_of(ctx);
    // Checked before the model is asked, so an episode without a script costs no request and keeps
    // its recap.
    if (text::is_blank(script)) throw AppError::param("script is empty");
    const std::string reply =
        ai_text::ask(*app.pool, ai_text::kWriterSystem,
                     ai_text::fill(kRecapPrompt, {ctx.project_title, std::to_string(ctx.no), script}), false, 300);
    // Trimmed first, so surrounding blanks do not count towards the field's limit. The caller gets
    // this same fitted text, not the raw reply.
    const std::string recap = field_limits::fit_text("recap", text::trim(reply));
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn, "UPDATE episode SET recap=? WHERE id=?");
    st.bind(1, recap);
    st.bind(2, episode_id);
    st.exec();
    return recap;
}

OJson episode_ai_prev_recap(AppState& app, const std::string& episode_id) {
    const EpisodeCtx ctx = ai_text::episode_ctx(*app.pool, episode_id);
    const std::string summary = earlier_episodes(app, ctx);
    // The first episode, or one whose predecessors are all blank, gets an empty text without a
    // request to the model.
    if (summary.empty()) return "";
    return ai_text::ask(*app.pool, ai_text::kWriterSystem,
                        ai_text::fill(kPrevPrompt, {ctx.project_title, std::to_string(ctx.no), summary}), false, 400);
}

}  // namespace velmora
