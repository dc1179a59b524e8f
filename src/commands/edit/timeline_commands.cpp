#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include "commands/edit/edit_commands.h"
#include "commands/edit/number_text.h"
#include "commands/shared_production/sql_bind.h"
#include "db/ids.h"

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

OJson edit_get(AppState& app, const std::string& project_id) { return edit::timeline(*app.pool, project_id).to_json(); }

OJson edit_save(AppState& app, const std::string& project_id, const std::vector<edit::ClipInput>& clips,
                const std::vector<edit::TrackInput>& tracks) {
    auto conn = app.pool->acquire();
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    for (const char* sql : {"DELETE FROM edit_clip WHERE project_id=?", "DELETE FROM edit_track WHERE project_id=?"}) {
        SQLite::Statement del(*conn, sql);
        del.bind(1, project_id);
        del.exec();
    }
    const int64_t now = db::now_ms();
    SQLite::Statement ins(*conn,
                          "INSERT INTO edit_clip (id, project_id, order_key, take_id, file_path, duration_s, track, "
                          "start_s, in_s, out_s, transition, transition_dur, volume, muted, kind, text, pos_x, pos_y, "
                          "created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto& c = clips[i];
        ins.reset();
        ins.bind(1, db::new_id());
        ins.bind(2, project_id);
        ins.bind(3, edit::padded_index(i));
        ins.bind(4, c.take_id);
        ins.bind(5, c.file_path);
        ins.bind(6, c.duration_s);
        ins.bind(7, c.track);
        ins.bind(8, c.start_s);
        ins.bind(9, c.in_s);
        sql::bind_opt(ins, 10, c.out_s);
        ins.bind(11, c.transition);
        ins.bind(12, c.transition_dur);
        ins.bind(13, c.volume);
        ins.bind(14, c.muted);
        ins.bind(15, c.kind);
        ins.bind(16, c.text);
        ins.bind(17, c.pos_x);
        ins.bind(18, c.pos_y);
        ins.bind(19, now);
        ins.exec();
    }
    SQLite::Statement track(*conn, "INSERT INTO edit_track (project_id, idx, kind, locked, muted) VALUES (?,?,?,?,?)");
    for (const auto& t : tracks) {
        track.reset();
        track.bind(1, project_id);
        track.bind(2, t.idx);
        track.bind(3, t.kind);
        track.bind(4, t.locked);
        track.bind(5, t.muted);
        track.exec();
    }
    tx.commit();
    return OJson();
}

OJson edit_auto_import(AppState& app, const std::string& project_id) {
    const auto take_ids = shot_take_ids(*app.pool, project_id);
    {
        auto conn = app.pool->acquire();
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement del(*conn, "DELETE FROM edit_clip WHERE project_id=?");
        del.bind(1, project_id);
        del.exec();

        const int64_t now = db::now_ms();
        double cursor = 0;
        SQLite::Statement length(*conn, "SELECT duration_s FROM take WHERE id=? AND file_path LIKE '%.mp4'");
        SQLite::Statement ins(*conn,
                              "INSERT INTO edit_clip (id, project_id, order_key, take_id, track, start_s, in_s, out_s, "
                              "transition, transition_dur, created_at) VALUES (?,?,?,?,0,?,0,NULL,'none',0.5,?)");
        for (const auto& take_id : take_ids) {
            if (take_id.empty()) continue;
            length.reset();
            length.bind(1, take_id);
            if (!length.executeStep()) continue;
            const auto recorded = db::Row(length).opt_real("duration_s");
            const double clip_length = recorded ? std::max(*recorded, 0.1) : 5.0;

            ins.reset();
            ins.bind(1, db::new_id());
            ins.bind(2, project_id);
            ins.bind(3, edit::padded_seconds(cursor));
            ins.bind(4, take_id);
            ins.bind(5, cursor);
            ins.bind(6, now);
            ins.exec();
            cursor += clip_length;
        }
        SQLite::Statement track(*conn,
                                "INSERT OR IGNORE INTO edit_track (project_id, idx, kind, locked, muted) "
                                "VALUES (?,0,'video',0,0)");
        track.bind(1, project_id);
        track.exec();
        tx.commit();
    }
    return edit::timeline(*app.pool, project_id).to_json();
}
