/*
 * Handles reading, saving and automatically filling a project's timeline. edit_get adds the kept
 * stills and the render state to the stored timeline; edit_save and edit_auto_import each replace
 * stored rows inside one transaction, which rolls back unless commit is reached. edit_auto_import
 * first picks a take per shot, lays the takes end to end and answers with the reloaded timeline.
 */
#include "commands/edit/clip_rows.h"
#include "commands/edit/clip_still.h"
#include "commands/edit/edit_commands.h"
#include "commands/edit/number_text.h"
#include "commands/edit/render_registry.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>

namespace velmora {

namespace {
// One take per shot, episodes by number and shots by number: the selected take, else the
// newest mp4 take; empty when the shot has neither.
std::vector<std::string> shot_take_ids(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn,
                         "SELECT COALESCE(s.selected_take_id, (SELECT id FROM take WHERE shot_id=s.id AND file_path "
                         "LIKE '%.mp4' ORDER BY created_at DESC LIMIT 1)) AS take_id FROM shot s JOIN episode e ON "
                         "e.id = s.episode_id WHERE e.project_id = ? ORDER BY e.no, s.shot_no");
    st.bind(1, project_id);
    std::vector<std::string> out;
    while (st.executeStep()) out.push_back(db::Row(st).text("take_id"));
    return out;
}
}  // namespace

OJson edit_get(AppState& app, const std::string& project_id) {
    const auto timeline = edit::timeline(*app.pool, project_id);
    OJson out = timeline.to_json();
    out["stills"] = edit::kept_clip_stills(*app.media_store, timeline.clips);
    // A page opened during the project's render (or just after it) follows it from here.
    const auto render = edit::RenderRegistry::shared().status(project_id);
    out["render"] = render ? render->to_json() : OJson();
    return out;
}

OJson edit_save(AppState& app, const std::string& project_id, const std::vector<edit::ClipInput>& clips,
                const std::vector<edit::EditTrack>& tracks) {
    auto conn = app.pool->acquire();
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    // A full replacement: a clip or track absent from the lists is gone after the save, and two
    // empty lists clear the timeline.
    for (const char* sql : {"DELETE FROM edit_clip WHERE project_id=?", "DELETE FROM edit_track WHERE project_id=?"}) {
        SQLite::Statement del(*conn, sql);
        del.bind(1, project_id);
        del.exec();
    }
    edit::ClipRows rows(*conn, project_id);
    for (size_t i = 0; i < clips.size(); ++i) rows.insert(edit::padded_index(i), clips[i], clips[i].duration_s);
    for (const auto& t : tracks) edit::insert_track(*conn, project_id, t);
    tx.commit();
    return OJson();
}

OJson edit_auto_import(AppState& app, const std::string& project_id) {
    const auto take_ids = shot_take_ids(*app.pool, project_id);
    {
        auto conn = app.pool->acquire();
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // Removes clips of all kinds, subtitles and text included; track rows stay.
        SQLite::Statement del(*conn, "DELETE FROM edit_clip WHERE project_id=?");
        del.bind(1, project_id);
        del.exec();

        double cursor = 0;
        SQLite::Statement length(*conn, "SELECT duration_s FROM take WHERE id=? AND file_path LIKE '%.mp4'");
        edit::ClipRows rows(*conn, project_id);
        for (const auto& take_id : take_ids) {
            // A shot without a usable take leaves no gap, as the cursor moves only after an
            // insert.
            if (take_id.empty()) continue;
            // SQLite refuses new bindings on a stepped statement until it is reset.
            length.reset();
            length.bind(1, take_id);
            // A selected take that is not an mp4 or no longer exists is passed over here.
            if (!length.executeStep()) continue;
            const auto recorded = db::Row(length).opt_real("duration_s");
            edit::ClipFields clip;
            clip.take_id = take_id;
            clip.start_s = cursor;
            rows.insert(edit::padded_seconds(cursor), clip);
            // Lengths of 4, unknown and 0.05 s give starts 0, 4 and 9, and a next start of 9.1.
            cursor += recorded ? std::max(*recorded, 0.1) : 5.0;
        }
        edit::insert_track(*conn, project_id, edit::first_video_track(), edit::OnTrackConflict::KeepExisting);
        tx.commit();
    }
    // Runs after the block above has given its connection back, so the command does not hold two
    // at once.
    return edit::timeline(*app.pool, project_id).to_json();
}

}  // namespace velmora
