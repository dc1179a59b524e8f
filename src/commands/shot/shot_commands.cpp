/*
 * Creates, lists, updates and deletes shots. The three writes share one path: a connection is
 * taken in an inner block, the rows change under an immediate transaction, and telemetry is
 * reported after the block ends. A write that throws therefore rolls back and is not reported.
 * Create and update return the view read back after the commit, while delete returns null.
 */
#include "commands/shot/shot_commands.h"

#include "commands/common/shot_rows.h"
#include "commands/common/shot_view.h"
#include "commands/common/text_bases.h"
#include "core/app_error.h"
#include "db/column_patch.h"
#include "db/ids.h"
#include "db/row.h"
#include "services/telemetry.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

namespace {
// Where a new shot goes when no scene is named: the episode's last scene, else the first.
int64_t last_scene_no(SQLite::Database& db, const std::string& episode_id) {
    // An aggregate without GROUP BY yields one row even for an episode with no shots, so the step
    // below needs no check. Scenes 1, 2 and 5 give 5; no shots give 1.
    SQLite::Statement st(db, "SELECT COALESCE(MAX(scene_no),1) FROM shot WHERE episode_id = ?");
    st.bind(1, episode_id);
    st.executeStep();
    return st.getColumn(0).getInt64();
}
}  // namespace

OJson shot_create(AppState& app, const std::string& episode_id, std::optional<int64_t> scene_no) {
    std::string id;
    ShotDTO view;
    {
        auto conn = app.pool->acquire();
        // Number and insert under one write lock: concurrent creations get distinct numbers.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        const int64_t shot_no = shot_rows::next_shot_no(*conn, episode_id);
        // The last scene is looked up only when the caller names none, and inside the same
        // transaction as the insert.
        id = shot_rows::insert(*conn, episode_id, scene_no ? *scene_no : last_scene_no(*conn, episode_id), shot_no);
        tx.commit();
        view = shot::shot_dto_by_id(*conn, id);
    }
    // The connection's block has closed by now, so this call, which is given the pool, does not
    // run while the command still holds a connection.
    telemetry::changed(*app.pool, "shot", "create", id,
                       telemetry::Change()
                           .under(episode_id)
                           .titled("镜" + std::to_string(view.shot.shot_no))
                           .with({{"scene_no", view.shot.scene_no}, {"shot_no", view.shot.shot_no}}));
    return view.to_json();
}

JsonText shot_list(AppState& app, const std::string& episode_id) {
    auto conn = app.pool->acquire();
    return shot::episode_shot_views_json(conn, episode_id);
}

namespace {
// A text stored elsewhere since the typing began refuses the write, so the director can be shown
// both texts instead of losing the other one.
void refuse_moved_texts(SQLite::Database& db, const std::string& id, const ShotUpdate& patch,
                        const ShotUpdate& based_on) {
    SQLite::Statement st(db, "SELECT action_prompt, dialogue FROM shot WHERE id=?");
    st.bind(1, id);
    if (!st.executeStep()) throw AppError::not_found("shot");
    // The optional reads keep a NULL column distinct from an empty text in the comparison.
    const db::Row row(st);
    TextBases("镜头")
        .text("动作", row.opt_text("action_prompt"), based_on.action_prompt, patch.action_prompt)
        .text("台词", row.opt_text("dialogue"), based_on.dialogue, patch.dialogue)
        .refuse_moved();
}
}  // namespace

OJson shot_update(AppState& app, const std::string& id, const ShotUpdate& patch,
                  const std::optional<ShotUpdate>& based_on) {
    // Since null in a patch means absent, an update can empty a text with "" but cannot set a
    // column back to NULL.
    ColumnPatch columns;
    columns.set("scene_no", patch.scene_no)
        .set("duration_s", patch.duration_s)
        .set("action_prompt", patch.action_prompt)
        .set("dialogue", patch.dialogue)
        .set("gen_mode", patch.gen_mode);
    ShotDTO view;
    {
        auto conn = app.pool->acquire();
        // The check and the write under one write lock: no other write lands between them.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // A refusal throws before anything is written, so a changed dialogue also stops a new
        // scene_no in the same patch. Without based_on the last writer wins.
        if (based_on) refuse_moved_texts(*conn, id, patch, *based_on);
        columns.update(*conn, "shot", id);
        tx.commit();
        // Read back from the table, so the reply also carries the columns the patch left alone.
        view = shot::shot_dto_by_id(*conn, id);
    }
    telemetry::changed(*app.pool, "shot", "update", id, telemetry::Change().with(columns.changed()));
    return view.to_json();
}

OJson shot_delete(AppState& app, const std::string& id) {
    {
        auto conn = app.pool->acquire();
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // Rows that point at the shot go first, so at no step does one refer to a shot already
        // deleted. An id that matches nothing passes through without an error.
        for (const char* sql : {"DELETE FROM take WHERE shot_id=?", "DELETE FROM shot_asset WHERE shot_id=?",
                                "DELETE FROM shot WHERE id=?"}) {
            SQLite::Statement st(*conn, sql);
            st.bind(1, id);
            st.exec();
        }
        tx.commit();
    }
    telemetry::changed(*app.pool, "shot", "delete", id, telemetry::Change().deleting());
    return nullptr;
}

}  // namespace velmora
