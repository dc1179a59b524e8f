#pragma once
#include "app/app_state.h"
#include "core/json.h"

#include <SQLiteCpp/Database.h>

namespace velmora {

namespace style {
// The local copy of the style catalogue, in catalogue order (then by name).
OJson local_styles(SQLite::Database& db);
}  // namespace style

OJson styles_sync(AppState& app);
OJson styles_list(AppState& app);

}  // namespace velmora
