/*
 * Picks the track for subtitles and swaps a project's stored subtitle clips for a new set. The old
 * clips go from every track, not just the given one, and the delete, the track row and the inserts
 * share one transaction that rolls back unless commit is reached.
 */
#include "commands/edit/subtitle_rows.h"

#include "commands/edit/clip_rows.h"
#include "commands/edit/number_text.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>

namespace velmora::edit {

int64_t subtitle_track_index(const std::vector<EditTrack>& tracks) {
    if (tracks.empty()) return 0;
    for (const auto& t : tracks)
        if (t.kind == "subtitle") return t.idx;
    const auto highest = std::max_element(tracks.begin(), tracks.end(),
                                          [](const EditTrack& a, const EditTrack& b) { return a.idx < b.idx; });
    // Tracks 0, 1 and 3 give 4, so a gap in the numbers is not reused.
    return highest->idx + 1;
}

void replace_subtitles(db::Pool& pool, const std::string& project_id, int64_t track,
                       const std::vector<SubtitleCue>& cues) {
    auto conn = pool.acquire();
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement del(*conn, "DELETE FROM edit_clip WHERE project_id=? AND kind='subtitle'");
    del.bind(1, project_id);
    del.exec();

    insert_track(*conn, project_id, {track, "subtitle", 0, 0}, OnTrackConflict::KeepExisting);
    ClipRows rows(*conn, project_id);
    for (size_t i = 0; i < cues.size(); ++i) {
        ClipFields clip;
        clip.track = track;
        clip.start_s = cues[i].start;
        // in_s stays 0, so the out point equals the cue's length.
        clip.out_s = cues[i].length;
        clip.kind = ClipKind::Subtitle;
        clip.text = cues[i].text;
        rows.insert(padded_index(i), clip);
    }
    tx.commit();
}
}  // namespace velmora::edit
