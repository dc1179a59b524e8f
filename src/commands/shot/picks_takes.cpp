/*
 * Maintains a shot's asset picks and its selected take. Setting picks replaces the whole list in
 * one transaction and pins each asset's current head version, so later changes of the head do not
 * alter what the shot uses. Takes are listed newest first, and selecting one stores its id on the
 * shot.
 */
#include "commands/common/shot_view.h"
#include "commands/shot/shot_commands.h"
#include "core/app_error.h"
#include "db/row.h"
#include "db/sql_bind.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

OJson shot_set_assets(AppState& app, const std::string& shot_id, const std::vector<ShotAssetPick>& picks) {
    auto conn = app.pool->acquire();
    {
        // The write lock is held from the start, so no other writer can move a head version
        // between its read and the insert that pins it. A throw before the commit rolls back the
        // delete too, leaving the old picks in place.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement clear(*conn, "DELETE FROM shot_asset WHERE shot_id=?");
        clear.bind(1, shot_id);
        clear.exec();
        SQLite::Statement head(*conn, "SELECT head_version FROM asset WHERE id=?");
        SQLite::Statement insert(
            *conn, "INSERT INTO shot_asset (shot_id, asset_id, asset_version, variant_key) VALUES (?,?,?,?)");
        // List order matters, because build_compose_input reads the picks back by rowid. An empty
        // list simply clears the shot's picks.
        for (const auto& pick : picks) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, and
            // both statements are reused for each pick.
            head.reset();
            head.bind(1, pick.asset_id);
            db::expect_row(head);
            const int64_t version = db::Row(head).integer("head_version");
            insert.reset();
            insert.bind(1, shot_id);
            insert.bind(2, pick.asset_id);
            insert.bind(3, version);
            sql::bind_opt(insert, 4, pick.variant_key);
            insert.exec();
        }
        tx.commit();
    }
    return shot::shot_dto_by_id(*conn, shot_id).to_json();
}

OJson take_list(AppState& app, const std::string& shot_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn, "SELECT * FROM take WHERE shot_id = ? ORDER BY created_at DESC");
    st.bind(1, shot_id);
    OJson out = OJson::array();
    for (const auto& t : read_all<Take>(st)) out.push_back(t.to_json());
    return out;
}

OJson take_select(AppState& app, const std::string& shot_id, const std::optional<std::string>& take_id) {
    auto conn = app.pool->acquire();
    if (!take_id) {
        SQLite::Statement st(*conn, "UPDATE shot SET selected_take_id=NULL WHERE id=?");
        st.bind(1, shot_id);
        st.exec();
        return nullptr;
    }
    // Only a take of this very shot may be selected: another shot's file would be exported.
    SQLite::Statement st(*conn,
                         "UPDATE shot SET selected_take_id=?1 WHERE id=?2 AND EXISTS "
                         "(SELECT 1 FROM take WHERE id=?1 AND shot_id=?2)");
    // Each numbered parameter appears twice in the statement but is bound once.
    st.bind(1, *take_id);
    st.bind(2, shot_id);
    // No changed row means the take is unknown, belongs to another shot, or the shot itself does
    // not exist; all three are reported as a missing take.
    if (st.exec() == 0) throw AppError::not_found("take");
    return nullptr;
}

}  // namespace velmora
