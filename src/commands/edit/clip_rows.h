#pragma once
#include "commands/edit/timeline.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <string>

// Writing a project's timeline rows, inside the caller's transaction.
namespace velmora::edit {

// Inserts clips of one project, each with a fresh id, through one prepared statement.
class ClipRows {
public:
    ClipRows(SQLite::Database& db, std::string project_id);
    // `duration_s` is the length of the clip's own file, 0 when unknown.
    void insert(const std::string& order_key, const ClipFields& clip, double duration_s = 0);

private:
    SQLite::Statement insert_;
    std::string project_id_;
    int64_t created_at_;
};

// What inserting a track whose number the project already has does.
enum class OnTrackConflict { Fail, KeepExisting };
void insert_track(SQLite::Database& db, const std::string& project_id, const EditTrack& track,
                  OnTrackConflict conflict = OnTrackConflict::Fail);

}  // namespace velmora::edit
