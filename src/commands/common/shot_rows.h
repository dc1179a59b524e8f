#pragma once
#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <optional>
#include <string>

// New shot rows, for every command that adds shots to an episode (by hand or from the
// language model's split). Callers run these inside one write transaction, so concurrent
// writers never share a number.
namespace velmora::shot_rows {

// What a writer gives a new shot beyond its place; a shot made by hand has none and keeps
// the table's defaults.
struct ShotContent {
    int64_t duration_s;
    std::string action_prompt;
    std::string dialogue;  // empty: none
};

// One more than the episode's highest shot number.
int64_t next_shot_no(SQLite::Database& db, const std::string& episode_id);

// Inserts the shot, sorted by its number; returns its id.
std::string insert(SQLite::Database& db, const std::string& episode_id, int64_t scene_no, int64_t shot_no,
                   const std::optional<ShotContent>& content = std::nullopt);

}  // namespace velmora::shot_rows
