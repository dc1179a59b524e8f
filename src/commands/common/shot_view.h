#pragma once
#include "core/json.h"
#include "db/pool.h"
#include "models/records.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The view in which every shot leaves the system: the shot's own members, then its picked
// assets, its number of takes and the status of its newest generation task.
struct ShotDTO {
    Shot shot;
    std::vector<ShotAssetEntry> assets;
    int64_t take_count = 0;
    std::optional<std::string> last_task_status;

    void write(JsonWriter& out) const;
    OJson to_json() const;
};

namespace shot {
// The shot of that id; "E_NOT_FOUND" "shot" when there is none.
Shot fetch_shot(SQLite::Database& db, const std::string& id);
ShotDTO shot_dto(SQLite::Database& db, Shot shot);
ShotDTO shot_dto_by_id(SQLite::Database& db, const std::string& id);
ShotDTO shot_dto_by_id(db::Pool& pool, const std::string& id);
// Every shot of an episode in order-key order as a JSON array, read with a fixed number of queries.
JsonText episode_shot_views_json(db::Conn& conn, const std::string& episode_id);
}  // namespace shot

}  // namespace velmora
