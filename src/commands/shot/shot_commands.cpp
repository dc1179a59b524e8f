#include "commands/shot/shot_commands.h"
#include "db/column_patch.h"
#include "commands/common/order_key.h"
#include "commands/common/shot_view.h"
#include "db/ids.h"
#include "services/telemetry.h"
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

OJson shot_create(AppState& app, const std::string& episode_id, std::optional<int64_t> scene_no) {
    const std::string id = db::new_id();
    ShotDTO view;
    {
        auto conn = app.pool->acquire();
        // Number and insert under one write lock: concurrent creations get distinct numbers.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement next(
            *conn, "SELECT COALESCE(MAX(shot_no),0)+1, COALESCE(MAX(scene_no),1) FROM shot WHERE episode_id = ?");
        next.bind(1, episode_id);
        next.executeStep();
        const int64_t shot_no = next.getColumn(0).getInt64();
        const int64_t scene = scene_no.value_or(next.getColumn(1).getInt64());
        SQLite::Statement st(*conn,
                             "INSERT INTO shot (id, episode_id, scene_no, shot_no, order_key) VALUES (?,?,?,?,?)");
        st.bind(1, id);
        st.bind(2, episode_id);
        st.bind(3, scene);
        st.bind(4, shot_no);
        st.bind(5, shot::order_key(shot_no));
        st.exec();
        tx.commit();
        view = shot::shot_dto_by_id(*conn, id);
    }
    telemetry::changed(*app.pool, "shot", "create", id,
                       telemetry::Change()
                           .under(episode_id)
                           .titled("镜" + std::to_string(view.shot.shot_no))
                           .with({{"scene_no", view.shot.scene_no}, {"shot_no", view.shot.shot_no}}));
    return view.to_json();
}

JsonText shot_list(AppState& app, const std::string& episode_id) {
    auto conn = app.pool->acquire();
    return shot::episode_shot_views_json(*conn, episode_id);
}

OJson shot_update(AppState& app, const std::string& id, const ShotUpdate& patch) {
    ColumnPatch columns;
    columns.set("scene_no", patch.scene_no)
        .set("duration_s", patch.duration_s)
        .set("action_prompt", patch.action_prompt)
        .set("dialogue", patch.dialogue)
        .set("gen_mode", patch.gen_mode);
    ShotDTO view;
    {
        auto conn = app.pool->acquire();
        columns.update(*conn, "shot", id);
        view = shot::shot_dto_by_id(*conn, id);
    }
    telemetry::changed(*app.pool, "shot", "update", id, telemetry::Change().with(columns.changed()));
    return view.to_json();
}

OJson shot_delete(AppState& app, const std::string& id) {
    {
        auto conn = app.pool->acquire();
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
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
