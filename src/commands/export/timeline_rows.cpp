/*
 * Reads what the timeline exports need of one episode in two queries: a head row with the episode
 * number and project title, then one row per shot. Both run on the same pooled connection, and
 * everything is copied into the result.
 */
#include "commands/export/timeline_rows.h"

#include "core/app_error.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::export_ {

EpisodeTimeline timeline_rows(AppState& app, const std::string& episode_id) {
    auto conn = app.pool->acquire();
    EpisodeTimeline out;
    SQLite::Statement episode(*conn,
                              "SELECT e.no, p.title FROM episode e JOIN project p ON p.id=e.project_id WHERE e.id=?");
    episode.bind(1, episode_id);
    // The join also finds nothing when the episode's project row is missing, which ends in the
    // same error.
    if (!episode.executeStep()) throw AppError::not_found("episode");
    const db::Row head(episode);
    out.episode_no = head.integer("no");
    out.project_title = head.text("title");

    // The left join keeps shots without a selected take in the timeline, with a null path.
    SQLite::Statement shots(*conn,
                            "SELECT s.scene_no, s.shot_no, s.duration_s, s.dialogue, t.file_path FROM shot s "
                            "LEFT JOIN take t ON t.id = s.selected_take_id WHERE s.episode_id=? ORDER BY s.order_key");
    shots.bind(1, episode_id);
    while (shots.executeStep()) {
        const db::Row r(shots);
        out.rows.push_back({r.integer("scene_no"), r.integer("shot_no"), r.integer("duration_s"),
                            r.opt_text("dialogue"), r.opt_text("file_path")});
    }
    return out;
}

}  // namespace velmora::export_
