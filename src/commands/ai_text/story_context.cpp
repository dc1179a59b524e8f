/*
 * Builds the text that tells the model about the story before it reviews or writes. episode_ctx
 * loads one episode together with its project, and context_block adds the earlier recaps and the
 * project's assets from further queries, then joins everything in a fixed order: project, assets,
 * recaps, current episode, naming rule. Sections without content are left out together with their
 * headings. Each function takes its own connection and gives it back on return.
 */
#include "commands/ai_text/story_context.h"

#include "commands/ai_text/writer.h"
#include "core/app_error.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <vector>

namespace velmora {

namespace {
// The line and heading templates carry their own line feeds, so the blocks can be joined without
// separators.
constexpr std::string_view kHeader = "剧名: 《{}》\n题材: {}\n全剧梗概: {}\n";
constexpr std::string_view kCharactersHead = "角色(名字必须原样使用):\n";
constexpr std::string_view kScenesHead = "可用场景(场次标题的场景名必须从中选用):\n";
constexpr std::string_view kPropsHead = "可用道具(出现道具时须用这些名称):\n";
constexpr std::string_view kListLine = "- {}: {}\n";
constexpr std::string_view kRecapsHead = "前情摘要:\n";
constexpr std::string_view kRecapLine = "- 第{}集: {}\n";
constexpr std::string_view kCurrent = "当前: 第{}集 《{}》, 本集梗概: {}\n";
constexpr std::string_view kUntitled = "未命名";
constexpr std::string_view kClosingRule =
    "重要约束: 剧本中出现的角色、场景、道具名必须与上面列出的素材名完全一致, 不要另造名称; "
    "场次标题格式「场N 内景/外景·场景名·时间」里的场景名只能用「可用场景」中的名称。\n";

// The story-context row names two columns "title" and two "logline", so it is read by position,
// with the storage-class check of the named reads.
std::optional<std::string> text_at(SQLite::Statement& st, int i) {
    auto col = st.getColumn(i);
    if (col.isNull()) return std::nullopt;
    // SQLite would convert a number to text on request, so the storage class is checked first and
    // a mismatch becomes an error instead of a silently converted value.
    if (col.getType() != SQLITE_TEXT)
        throw SQLite::Exception(std::string("error decoding column ") + std::to_string(i) + ": expected TEXT");
    return col.getString();
}

int64_t integer_at(SQLite::Statement& st, int i) {
    auto col = st.getColumn(i);
    // NULL fails this check too, unlike in text_at, because its storage class is not INTEGER.
    if (col.getType() != SQLITE_INTEGER)
        throw SQLite::Exception(std::string("error decoding column ") + std::to_string(i) + ": expected INTEGER");
    return col.getInt64();
}

struct Listed {
    std::string name;
    std::optional<std::string> text;
};

// Without items the heading is dropped as well, and the empty result lets context_block see
// whether any asset was listed.
std::string list_block(std::string_view head, const std::vector<Listed>& items) {
    if (items.empty()) return "";
    std::string out(head);
    for (const auto& item : items) out += ai_text::fill(kListLine, {item.name, ai_text::shown(item.text)});
    return out;
}
}  // namespace

namespace ai_text {
EpisodeCtx episode_ctx(db::Pool& pool, const std::string& episode_id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn,
                         "SELECT p.id, p.title, p.genre, p.logline, e.no, e.title, e.logline, e.script FROM episode e "
                         "JOIN project p ON p.id = e.project_id WHERE e.id = ?");
    st.bind(1, episode_id);
    if (!st.executeStep()) throw AppError::not_found("episode");
    EpisodeCtx ctx;
    // The positions follow the SELECT list: 1 and 3 are the project's title and logline, 5 and 6
    // the episode's. A column added in the middle shifts all those after it. A NULL id or project
    // title is read as empty text, while the optional fields keep the difference.
    ctx.project_id = text_at(st, 0).value_or("");
    ctx.project_title = text_at(st, 1).value_or("");
    ctx.genre = text_at(st, 2);
    ctx.project_logline = text_at(st, 3);
    ctx.no = integer_at(st, 4);
    ctx.title = text_at(st, 5);
    ctx.logline = text_at(st, 6);
    ctx.script = text_at(st, 7);
    return ctx;
}

std::string context_block(db::Pool& pool, const EpisodeCtx& ctx) {
    auto conn = pool.acquire();

    // Only lower episode numbers count, so the model is not told what happens later. An episode
    // without a recap is skipped: for episode 4, with none stored for 2, the lines are those of 1
    // and 3.
    SQLite::Statement recaps_st(*conn,
                                "SELECT no, recap FROM episode WHERE project_id=? AND no<? AND recap IS NOT NULL AND "
                                "recap != '' ORDER BY no");
    recaps_st.bind(1, ctx.project_id);
    recaps_st.bind(2, ctx.no);
    std::string recaps;
    db::Row recap_row(recaps_st);
    while (recaps_st.executeStep())
        recaps += fill(kRecapLine, {std::to_string(recap_row.integer("no")), recap_row.text("recap")});

    // Assets are listed in the order the user made them, so the same project always gives the
    // same prompt.
    SQLite::Statement characters_st(*conn,
                                    "SELECT a.name, v.persona_prompt FROM asset a JOIN asset_version v ON "
                                    "v.asset_id=a.id AND v.version=a.head_version WHERE a.project_id=? AND "
                                    "a.kind='character' ORDER BY a.created_at, a.id");
    // The join takes the persona from the head version, and an asset with no version row matching
    // its head_version is not listed.
    characters_st.bind(1, ctx.project_id);
    std::vector<Listed> characters;
    db::Row character_row(characters_st);
    while (characters_st.executeStep())
        characters.push_back({character_row.text("name"), character_row.opt_text("persona_prompt")});

    // Scenes and props share one query and are parted by kind below. Sorting by kind puts props
    // first, but the prompt order comes from the list_block calls; within each list the rows stay
    // in creation order.
    SQLite::Statement places_st(*conn,
                                "SELECT a.kind, a.name, v.desc_prompt FROM asset a JOIN asset_version v ON "
                                "v.asset_id=a.id AND v.version=a.head_version WHERE a.project_id=? AND a.kind IN "
                                "('scene','prop') ORDER BY a.kind, a.created_at, a.id");
    places_st.bind(1, ctx.project_id);
    std::vector<Listed> scenes, props;
    db::Row place_row(places_st);
    while (places_st.executeStep()) {
        const std::string kind = place_row.text("kind");
        Listed item{place_row.text("name"), place_row.opt_text("desc_prompt")};
        if (kind == "scene") scenes.push_back(std::move(item));
        else if (kind == "prop") props.push_back(std::move(item));
    }

    std::string out = fill(kHeader, {ctx.project_title, shown(ctx.genre), shown(ctx.project_logline)});
    // Kept apart from the output so that its emptiness can decide about the closing rule.
    const std::string assets =
        list_block(kCharactersHead, characters) + list_block(kScenesHead, scenes) + list_block(kPropsHead, props);
    out += assets;
    if (!recaps.empty()) out += std::string(kRecapsHead) + recaps;
    // The current episode comes after the recaps, so the story reads in order up to the point
    // being worked on.
    out += fill(kCurrent, {std::to_string(ctx.no), shown(ctx.title, kUntitled), shown(ctx.logline)});
    // The rule refers to the names listed above and would point at nothing in a project without
    // assets.
    if (!assets.empty()) out += kClosingRule;
    return out;
}
}  // namespace ai_text

}  // namespace velmora
