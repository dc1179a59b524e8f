/*
 * Copies takes out of the media store, either one file to a chosen path or the selected take of
 * every shot of an episode into a directory. The episode export first collects its rows, checks
 * the directory and numbers the takes in selected_takes, then copies file by file and counts the
 * results. The single save also accepts a web address, which is downloaded instead of copied.
 */
#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/output_file.h"
#include "commands/export/take_download.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// A shot's selected take with its number among the shot's takes by creation time.
struct NumberedTake {
    int64_t scene_no = 0, shot_no = 0;
    std::string shot_id, file_path;
    int64_t created_at = 0;
    int64_t number = 0;
};

struct EpisodeTakes {
    int64_t episode_no = 0;
    std::vector<NumberedTake> takes;
};

// Gathers all that the copying needs from the database, so the connection goes out of scope before
// the first file is copied. The episode is looked up before the directory is checked, so an
// unknown episode is reported first.
EpisodeTakes selected_takes(AppState& app, const std::string& episode_id, const std::string& dir) {
    auto conn = app.pool->acquire();
    EpisodeTakes out;
    SQLite::Statement episode(*conn, "SELECT no FROM episode WHERE id=?");
    episode.bind(1, episode_id);
    db::expect_row(episode);
    out.episode_no = db::Row(episode).integer("no");

    // The inner join drops shots without a selected take, so they count neither as exported nor as
    // skipped.
    SQLite::Statement rows(
        *conn,
        "SELECT s.scene_no, s.shot_no, t.id AS take_id, s.id AS shot_id, t.file_path, t.created_at "
        "FROM shot s JOIN take t ON t.id = s.selected_take_id WHERE s.episode_id=? ORDER BY s.order_key");
    rows.bind(1, episode_id);
    while (rows.executeStep()) {
        const db::Row r(rows);
        // The values are filled in by position, in the order NumberedTake declares its fields;
        // number stays 0 until the loop below.
        out.takes.push_back({r.integer("scene_no"), r.integer("shot_no"), r.text("shot_id"), r.text("file_path"),
                             r.integer("created_at")});
    }
    export_::require_export_dir(dir);

    // Takes made in the same millisecond all count, so the number is the highest ordinal.
    SQLite::Statement number(*conn, "SELECT COUNT(*) FROM take WHERE shot_id=? AND created_at <= ?");
    for (auto& take : out.takes) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        number.reset();
        number.bind(1, take.shot_id);
        number.bind(2, take.created_at);
        // COUNT(*) yields exactly one row even when nothing matches, so the result of the step
        // needs no check.
        number.executeStep();
        take.number = number.getColumn(0).getInt64();
    }
    return out;
}
}  // namespace

OJson save_take_file(AppState& app, const std::string& file_path, const std::string& dest_path) {
    if (file_path.size() >= 4 && file_path.starts_with("http")) {
        export_::download_to(file_path, dest_path);
        return OJson();
    }
    const auto source = export_::existing_media_file(*app.media_store, file_path);
    // Here a missing file is an error, while export_takes only counts it.
    if (!source) throw AppError::not_found("take file");
    export_::copy_file_to(*source, dest_path);
    return OJson();
}

OJson export_takes(AppState& app, const std::string& episode_id, const std::string& dir) {
    const auto episode = selected_takes(app, episode_id, dir);
    int64_t exported = 0, skipped = 0;
    for (const auto& take : episode.takes) {
        const auto source = export_::existing_media_file(*app.media_store, take.file_path);
        if (!source) {
            // One lost file does not end the export; the caller learns of it from the count.
            ++skipped;
            continue;
        }
        const std::string name = export_::clip_name(episode.episode_no, take.scene_no, take.shot_no) + "_take" +
                                 std::to_string(take.number) + ".mp4";
        export_::copy_file_to(*source, fs::path(dir) / name);
        ++exported;
    }
    OJson out;
    out["exported"] = exported;
    out["skipped"] = skipped;
    return out;
}

}  // namespace velmora
