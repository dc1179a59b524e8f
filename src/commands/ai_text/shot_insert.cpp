/*
 * Stores the shots a model proposed and links them to the project's assets by name. asset_names
 * supplies the names that go into the prompt, and insert_shot later looks up the names that come
 * back, so the two meet only through the name text. Picks are best effort: an unknown name or a
 * failed pick does not stop the shot, as long as the caller's transaction is still open.
 */
#include "commands/ai_text/shot_insert.h"

#include "commands/common/shot_rows.h"
#include "commands/common/shot_view.h"
#include "core/field_limits.h"
#include "core/text.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace velmora {

namespace {
void append_name(std::string& list, const std::string& name) {
    if (!list.empty()) list += "、";
    list += name;
}

// Picks the project asset of that exact name, if any; an unknown name is passed over.
void pick_asset(SQLite::Database& db, const std::string& project_id, const std::string& shot_id,
                const std::string& name) {
    // When several assets share the name, the oldest is taken, with the id breaking ties, so
    // repeated runs pick the same one.
    SQLite::Statement find(db,
                           "SELECT id, head_version FROM asset WHERE project_id=? AND name=? ORDER BY created_at, id "
                           "LIMIT 1");
    find.bind(1, project_id);
    find.bind(2, text::trim(name));
    if (!find.executeStep()) return;
    const db::Row asset(find);
    // OR IGNORE skips a row that would break a uniqueness constraint; other failures reach
    // exec_ignoring_failure.
    SQLite::Statement pick(db, "INSERT OR IGNORE INTO shot_asset (shot_id, asset_id, asset_version) VALUES (?,?,?)");
    pick.bind(1, shot_id);
    pick.bind(2, asset.text("id"));
    pick.bind(3, asset.integer("head_version"));
    ai_text::exec_ignoring_failure(db, pick);
}
}  // namespace

namespace ai_text {
AssetNames asset_names(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    // In the order the user made them, so the same project always gives the same prompt.
    SQLite::Statement st(*conn,
                         "SELECT name, kind FROM asset WHERE project_id=? AND kind IN ('character','scene','prop') "
                         "ORDER BY created_at, id");
    st.bind(1, project_id);
    AssetNames names;
    // The row reads whatever the statement currently stands on, so one object made before the loop
    // serves each step.
    const db::Row row(st);
    while (st.executeStep()) {
        const std::string kind = row.text("kind");
        if (kind == "character") append_name(names.characters, row.text("name"));
        else if (kind == "scene") append_name(names.scenes, row.text("name"));
        else if (kind == "prop") append_name(names.props, row.text("name"));
    }
    return names;
}

std::string insert_shot(SQLite::Database& db, const std::string& project_id, const std::string& episode_id,
                        const SplitShot& shot, int64_t scene_no, int64_t shot_no) {
    // The shot row goes in first because the picks need its id. Texts are trimmed before they are
    // fitted, so outer blanks do not use up the limit.
    const std::string id = shot_rows::insert(
        db, episode_id, scene_no, shot_no,
        shot_rows::ShotContent{shot.duration(), field_limits::fit_text("action_prompt", text::trim(shot.action)),
                               field_limits::fit_text("dialogue", text::trim(shot.dialogue))});
    for (const auto& name : shot.characters) pick_asset(db, project_id, id, name);
    if (!shot.scene.empty()) pick_asset(db, project_id, id, shot.scene);
    for (const auto& name : shot.props) pick_asset(db, project_id, id, name);
    return id;
}

void exec_ignoring_failure(SQLite::Database& db, SQLite::Statement& st) {
    try {
        st.exec();
    } catch (const SQLite::Exception&) {
        // Autocommit is off while a transaction is open, so a nonzero value means SQLite has
        // rolled it back, as it may on a full disk or an I/O error. Carrying on would commit each
        // later statement by itself. Called outside a transaction, this rethrows any SQLite
        // failure.
        if (sqlite3_get_autocommit(db.getHandle())) throw;
    }
}

OJson new_shot_view(SQLite::Database& db, const std::string& shot_id) {
    // Passing through Json is what puts the members in name order; OJson alone would keep the
    // order of to_json.
    return OJson(Json(shot::shot_dto_by_id(db, shot_id).to_json()));
}
}  // namespace ai_text

}  // namespace velmora
