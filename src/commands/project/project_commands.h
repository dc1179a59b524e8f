#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "models/inputs.h"
#include "models/records.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>

namespace velmora {

namespace project {
// Project rows with their episode and asset counts; commands append their clauses.
inline const std::string PROJECT_SELECT =
    "SELECT p.*, (SELECT COUNT(*) FROM episode e WHERE e.project_id = p.id) AS episode_count, "
    "(SELECT COUNT(*) FROM asset a WHERE a.project_id = p.id) AS asset_count FROM project p";

// The project of that id; "E_NOT_FOUND" "project" when there is none.
Project fetch_project(SQLite::Database& db, const std::string& id);
}  // namespace project

JsonText project_list(AppState& app, std::optional<bool> include_archived);
OJson project_get(AppState& app, const std::string& id);
OJson project_create(AppState& app, const ProjectCreate& input);
// With `based_on` (the stored texts the patch's typing began from), a text stored otherwise
// since then, other than the text sent, refuses the whole write: "E_TEXT_CHANGED".
OJson project_update(AppState& app, const std::string& id, const ProjectUpdate& patch,
                     const std::optional<ProjectUpdate>& based_on = std::nullopt);
OJson project_archive(AppState& app, const std::string& id, bool archived);
OJson project_cover_video(AppState& app, const std::string& project_id);

}  // namespace velmora
