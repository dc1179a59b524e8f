#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "models/records.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>

namespace velmora {

// The patch of episode_update: absent or null members keep their columns.
struct EpisodeUpdate {
    std::optional<std::string> title, logline, script, recap, status;
    static EpisodeUpdate read_json(const Json& v);
};

namespace episode {
// Episode rows with their shot counts; commands append their clauses.
inline const std::string EPISODE_SELECT =
    "SELECT e.*, (SELECT COUNT(*) FROM shot s WHERE s.episode_id = e.id) AS shot_count FROM episode e";

// The episode of that id; "E_NOT_FOUND" "episode" when there is none.
Episode fetch_episode(SQLite::Database& db, const std::string& id);
}  // namespace episode

OJson episode_create(AppState& app, const std::string& project_id, const std::optional<std::string>& title);
OJson episode_list(AppState& app, const std::string& project_id);
OJson episode_get(AppState& app, const std::string& id);
// With `based_on` (the stored texts the patch's typing began from), a text stored otherwise
// since then, other than the text sent, refuses the whole write: "E_TEXT_CHANGED".
OJson episode_update(AppState& app, const std::string& id, const EpisodeUpdate& patch,
                     const std::optional<EpisodeUpdate>& based_on = std::nullopt);
OJson episode_delete(AppState& app, const std::string& id);

}  // namespace velmora
