/*
 * Writes timeline rows: clips through a statement prepared once and reused, tracks through one
 * prepared per call. The database must outlive a ClipRows, whose statement belongs to it.
 */
#include "commands/edit/clip_rows.h"

#include "db/ids.h"
#include "db/sql_bind.h"

namespace velmora::edit {

// The time is taken once, so all clips written through one object share the same created_at.
ClipRows::ClipRows(SQLite::Database& db, std::string project_id)
    : insert_(db,
              "INSERT INTO edit_clip (id, project_id, order_key, take_id, file_path, duration_s, track, start_s, in_s, "
              "out_s, transition, transition_dur, volume, muted, kind, text, pos_x, pos_y, created_at) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
      project_id_(std::move(project_id)),
      created_at_(db::now_ms()) {}

void ClipRows::insert(const std::string& order_key, const ClipFields& c, double duration_s) {
    // An executed statement must be reset before it can be bound again. Resetting keeps the old
    // bindings, so every one of the 19 parameters is set anew, in the column order of the INSERT.
    insert_.reset();
    insert_.bind(1, db::new_id());
    insert_.bind(2, project_id_);
    insert_.bind(3, order_key);
    insert_.bind(4, c.take_id);
    insert_.bind(5, c.file_path);
    insert_.bind(6, duration_s);
    insert_.bind(7, c.track);
    insert_.bind(8, c.start_s);
    insert_.bind(9, c.in_s);
    sql::bind_opt(insert_, 10, c.out_s);
    insert_.bind(11, c.transition);
    insert_.bind(12, c.transition_dur);
    insert_.bind(13, c.volume);
    insert_.bind(14, c.muted);
    insert_.bind(15, clip_kind_name(c.kind));
    insert_.bind(16, c.text);
    insert_.bind(17, c.pos_x);
    insert_.bind(18, c.pos_y);
    insert_.bind(19, created_at_);
    insert_.exec();
}

void insert_track(SQLite::Database& db, const std::string& project_id, const EditTrack& track,
                  OnTrackConflict conflict) {
    // With OR IGNORE the existing row keeps its kind, locked and muted values and no error is
    // raised; the plain INSERT throws on the same conflict.
    SQLite::Statement st(
        db, conflict == OnTrackConflict::KeepExisting
                ? "INSERT OR IGNORE INTO edit_track (project_id, idx, kind, locked, muted) VALUES (?,?,?,?,?)"
                : "INSERT INTO edit_track (project_id, idx, kind, locked, muted) VALUES (?,?,?,?,?)");
    st.bind(1, project_id);
    st.bind(2, track.idx);
    st.bind(3, track.kind);
    st.bind(4, track.locked);
    st.bind(5, track.muted);
    st.exec();
}

}  // namespace velmora::edit
