#include "commands/edit/subtitle_rows.h"
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include "commands/edit/number_text.h"
#include "db/ids.h"

namespace edit {

int64_t subtitle_track_index(const std::vector<EditTrack>& tracks) {
    if (tracks.empty()) return 0;
    for (const auto& t : tracks)
        if (t.kind == "subtitle") return t.idx;
    const auto highest = std::max_element(tracks.begin(), tracks.end(),
                                          [](const EditTrack& a, const EditTrack& b) { return a.idx < b.idx; });
    return highest->idx + 1;
}

void replace_subtitles(db::Pool& pool, const std::string& project_id, int64_t track,
                       const std::vector<SubtitleCue>& cues) {
    auto conn = pool.acquire();
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement del(*conn, "DELETE FROM edit_clip WHERE project_id=? AND kind='subtitle'");
    del.bind(1, project_id);
    del.exec();

    SQLite::Statement track_row(*conn,
                                "INSERT OR IGNORE INTO edit_track (project_id, idx, kind, locked, muted) "
                                "VALUES (?,?,'subtitle',0,0)");
    track_row.bind(1, project_id);
    track_row.bind(2, track);
    track_row.exec();

    const int64_t now = db::now_ms();
    SQLite::Statement ins(*conn,
                          "INSERT INTO edit_clip (id,project_id,order_key,take_id,track,start_s,in_s,out_s,transition,"
                          "transition_dur,volume,muted,kind,text,pos_x,pos_y,created_at) VALUES "
                          "(?,?,?,'',?,?,0,?,'none',0.5,1,0,'subtitle',?,0.5,0.88,?)");
    for (size_t i = 0; i < cues.size(); ++i) {
        ins.reset();
        ins.bind(1, db::new_id());
        ins.bind(2, project_id);
        ins.bind(3, padded_index(i));
        ins.bind(4, track);
        ins.bind(5, cues[i].start);
        ins.bind(6, cues[i].length);
        ins.bind(7, cues[i].text);
        ins.bind(8, now);
        ins.exec();
    }
    tx.commit();
}
}  // namespace edit
