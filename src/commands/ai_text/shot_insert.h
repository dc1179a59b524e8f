#pragma once
#include "commands/ai_text/split_shot.h"
#include "core/json.h"
#include "db/pool.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <string>

// Storing the model's shots: each is appended after the episode's shots with the assets it
// names picked at their head versions.
namespace velmora::ai_text {
// The names of the project's characters, scenes and props, each list joined with "、".
struct AssetNames {
    std::string characters, scenes, props;
};
AssetNames asset_names(db::Pool& pool, const std::string& project_id);

// Inserts the shot with its picks inside the caller's transaction; returns the new id.
std::string insert_shot(SQLite::Database& db, const std::string& project_id, const std::string& episode_id,
                        const SplitShot& shot, int64_t scene_no, int64_t shot_no);

// Runs a statement whose failure the command passes over; a failure that also ended the
// surrounding transaction cannot be passed over and is thrown.
void exec_ignoring_failure(SQLite::Database& db, SQLite::Statement& st);

// A new shot's view as the writing commands return it: members in ascending name order.
OJson new_shot_view(SQLite::Database& db, const std::string& shot_id);
}  // namespace velmora::ai_text
