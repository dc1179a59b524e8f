/*
 * Gathers from the database what the prompt composer needs for one shot. The project's style
 * fields come through the shot's episode, the picks come from their pinned asset versions, and the
 * action and dialogue are copied from the Shot already loaded by the caller. The limit on
 * reference images is read separately, from the settings.
 */
#include "commands/shot/compose_input.h"

#include "db/row.h"
#include "services/settings.h"

#include <SQLiteCpp/Statement.h>
#include <limits>

namespace velmora {

namespace {
// Accepts decimal digits with one optional leading plus; a blank, a minus sign or an overflow
// gives nothing instead of a partial number.
std::optional<uint64_t> parse_unsigned(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. After
        // 1844674407370955161 a final 5 gives exactly the 64-bit maximum, while a 6 is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// The pick's variant: the member named by its key, when the version's variant text is a
// JSON object holding a string there.
std::optional<std::string> resolve_variant(const std::optional<std::string>& variant,
                                           const std::optional<std::string>& key) {
    if (!variant || !key) return std::nullopt;
    // Parsing with exceptions off turns malformed text into a discarded value. For
    // {"day":"sunlit"} the key "day" gives "sunlit" and "night" gives nothing.
    Json value = Json::parse(*variant, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    auto it = value.find(*key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}
}  // namespace

namespace shot {
uint64_t ref_limit_setting(db::Pool& pool) {
    const auto value = parse_unsigned(settings::get_or(pool, "video_ref_limit", "4")).value_or(4);
    // So "+2" gives 2, "0" gives 1 and "-3" gives 4.
    return value == 0 ? 1 : value;
}

ComposeSource build_compose_input(SQLite::Database& db, const Shot& shot) {
    ComposeSource out;
    SQLite::Statement project(db,
                              "SELECT p.id, p.style_prompt, p.negative_prompt, p.aspect_ratio FROM project p "
                              "JOIN episode e ON e.project_id = p.id WHERE e.id = ?");
    project.bind(1, shot.episode_id);
    db::expect_row(project);
    out.project_id = project.getColumn(0).getString();
    out.input.style = project.getColumn(1).getString();
    out.input.negative = project.getColumn(2).getString();
    out.aspect_ratio = project.getColumn(3).getString();

    // Picks in the order they were made, so the prompt and its images are reproducible.
    SQLite::Statement picks(db,
                            "SELECT sa.asset_id, a.kind, a.name, v.desc_prompt, v.ref_images, v.variant, "
                            "sa.variant_key FROM shot_asset sa JOIN asset a ON a.id = sa.asset_id JOIN asset_version v "
                            "ON v.asset_id = sa.asset_id AND v.version = sa.asset_version WHERE sa.shot_id = ? "
                            "ORDER BY sa.rowid");
    // The inner joins leave out a pick whose asset or pinned version row does not exist.
    picks.bind(1, shot.id);
    // Made once before the loop; it reads whichever row the statement currently stands on.
    db::Row row(picks);
    while (picks.executeStep()) {
        out.input.assets.push_back({row.text("asset_id"), row.text("kind"), row.text("name"), row.text("desc_prompt"),
                                    row.text("ref_images"),
                                    resolve_variant(row.opt_text("variant"), row.opt_text("variant_key"))});
    }
    out.input.action = shot.action_prompt;
    out.input.dialogue = shot.dialogue;
    out.episode_id = shot.episode_id;
    return out;
}
}  // namespace shot

}  // namespace velmora
