#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "models/inputs.h"
#include "models/records.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class TaskQueue;

namespace asset {
// Asset rows joined with their head version and counted against the shot picks.
inline const std::string ASSET_SELECT =
    "SELECT a.*, v.desc_prompt, v.persona_prompt, v.ref_images, v.variant, (SELECT COUNT(*) FROM shot_asset sa "
    "WHERE sa.asset_id = a.id) AS ref_count FROM asset a JOIN asset_version v ON v.asset_id = a.id AND "
    "v.version = a.head_version";

// The asset of that id; "E_NOT_FOUND" "asset" when there is none.
Asset fetch_asset(SQLite::Database& db, const std::string& id);
}  // namespace asset

// Assets and their versions. An extra or a reference list that breaks the asset rules
// (models/asset_rules.h), the extra as it would be stored with the members kept from before,
// refuses the write ("E_PARAM" naming the field).
OJson asset_create(AppState& app, const AssetCreate& input);
OJson asset_list(AppState& app, const std::string& project_id, const std::optional<std::string>& kind);
OJson asset_get(AppState& app, const std::string& id);
// With `based_on` (the stored texts the patch's typing began from), a text stored otherwise
// since then, other than the text sent, refuses the whole write: "E_TEXT_CHANGED".
OJson asset_update(AppState& app, const std::string& id, const AssetUpdate& patch,
                   const std::optional<AssetUpdate>& based_on = std::nullopt);
OJson asset_delete_check(AppState& app, const std::string& id);
OJson asset_delete(AppState& app, const std::string& id);

// Reference images: each change appends one asset version.
OJson asset_add_ref_image_data(AppState& app, const std::string& asset_id, const std::string& data_base64,
                               const std::optional<std::string>& filename, const std::optional<std::string>& view);
OJson asset_upload_ref_image(AppState& app, const std::string& asset_id, const std::string& file_path,
                             const std::optional<std::string>& view);
OJson asset_add_ref_from_take(AppState& app, const std::string& asset_id, const std::string& take_id,
                              const std::optional<std::string>& view);
OJson asset_set_primary_ref(AppState& app, const std::string& asset_id, const std::string& path);
OJson asset_remove_ref_image(AppState& app, const std::string& asset_id, const std::string& path);

// Image bytes for the front end.
OJson read_local_image(const std::string& path);
OJson fetch_image_data(AppState& app, const std::string& url);
OJson upload_image_cloud(AppState& app, const std::string& file_path);

// Image generation requests; `queue` is null when no task queue runs in this process.
OJson asset_gen_ref_images(AppState& app, TaskQueue* queue, const std::string& asset_id,
                           const std::optional<std::string>& prompt, std::optional<int64_t> n);
OJson asset_gen_images(AppState& app, TaskQueue* queue, const std::string& asset_id, const std::string& prompt,
                       const std::optional<std::vector<std::string>>& ref_urls, std::optional<int64_t> n,
                       const std::optional<std::string>& quality);

// What generation produced.
OJson gen_task_result(AppState& app, const std::string& task_id);
OJson asset_gen_candidates(AppState& app, const std::string& asset_id);
OJson gen_library_list(AppState& app, const std::string& project_id);

}  // namespace velmora
