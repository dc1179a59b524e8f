#pragma once
#include "db/pool.h"
#include "models/records.h"
#include "services/composer.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <string>

namespace velmora::shot {
// What the composer needs of a shot, with the ids of its project and episode and the
// project's aspect ratio.
struct ComposeSource {
    composer::ComposeInput input;
    std::string project_id, episode_id, aspect_ratio;
};

// The setting "video_ref_limit" (default 4; 0 counts as 1; anything unreadable gives 4).
uint64_t ref_limit_setting(db::Pool& pool);
// Reads the shot's project style and its picks at their pinned versions, in pick order.
ComposeSource build_compose_input(SQLite::Database& db, const Shot& shot);
}  // namespace velmora::shot
