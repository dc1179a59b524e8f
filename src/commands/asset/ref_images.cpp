#include "commands/asset/asset_commands.h"
#include "commands/asset/versions.h"
#include "core/app_error.h"
#include "core/path_guard.h"
#include "db/ids.h"
#include "db/owner_sql.h"
#include "db/row.h"
#include "services/cloud_settings.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>

namespace velmora {

namespace {
constexpr size_t kMaxRefImages = 9;

// A stored list that is not a JSON array counts as empty; the next version fixes it.
Json parse_list(const std::string& text) {
    Json list = Json::parse(text, nullptr, false);
    return list.is_array() ? list : Json::array();
}

bool has_path(const Json& entry, const std::string& path) {
    if (!entry.is_object()) return false;
    auto it = entry.find("path");
    return it != entry.end() && it->is_string() && it->get<std::string>() == path;
}

// Entries of a foreign shape (text, numbers, arrays) cannot carry a flag and are left as
// they are; a null entry becomes an object holding the flag.
bool can_flag(const Json& entry) { return entry.is_object() || entry.is_null(); }

bool holds_path(const Json& list, const std::string& path) {
    return std::any_of(list.begin(), list.end(), [&](const Json& entry) { return has_path(entry, path); });
}

// Writes the changed list as the asset's next version; a change that returns false leaves
// the asset as it is. The head and its list are read under the write lock, so overlapping
// changes of one asset never lose each other.
template <class Change>
Asset change_ref_list(AppState& app, const std::string& asset_id, const char* note, Change change) {
    auto conn = app.pool->acquire();
    {
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        const Asset head = asset::fetch_asset(*conn, asset_id);
        Json list = parse_list(head.ref_images);
        if (!change(list)) return head;
        asset::append_version(*conn, asset_id, {head.desc_prompt, head.persona_prompt, compact(list), head.variant},
                              std::string(note), db::now_ms());
        tx.commit();
    }
    return asset::fetch_asset(*conn, asset_id);
}

OJson append_ref_image(AppState& app, const std::string& asset_id, const std::string& path, const std::string& sha256,
                       const std::optional<std::string>& view) {
    return change_ref_list(app, asset_id, "add ref image",
                           [&](Json& list) {
                               // The same image twice (a cloud answering one URL for two
                               // requests) stays one reference.
                               if (holds_path(list, path)) return false;
                               if (list.size() >= kMaxRefImages)
                                   throw AppError("E_REF_LIMIT", "max 9 reference images");
                               list.push_back({{"path", path},
                                               {"sha256", sha256},
                                               {"view", view ? Json(*view) : Json(nullptr)},
                                               {"primary", list.empty()}});
                               return true;
                           })
        .to_json();
}

// Uploads go to the cloud only for an asset that exists.
void require_asset(AppState& app, const std::string& asset_id) {
    auto conn = app.pool->acquire();
    asset::fetch_asset(*conn, asset_id);
}
}  // namespace

OJson asset_add_ref_image_data(AppState& app, const std::string& asset_id, const std::string& data_base64,
                               const std::optional<std::string>& filename, const std::optional<std::string>& view) {
    require_asset(app, asset_id);
    const std::string url =
        settings::cloud_client(*app.pool).upload_bytes_b64(data_base64, filename.value_or("image.png"));
    return append_ref_image(app, asset_id, url, "", view);
}

OJson asset_upload_ref_image(AppState& app, const std::string& asset_id, const std::string& file_path,
                             const std::optional<std::string>& view) {
    require_asset(app, asset_id);
    const std::string url = settings::cloud_client(*app.pool).upload_image(path_guard::check_source(file_path));
    return append_ref_image(app, asset_id, url, "", view);
}

OJson asset_add_ref_from_take(AppState& app, const std::string& asset_id, const std::string& take_id,
                              const std::optional<std::string>& view) {
    Take take;
    {
        auto conn = app.pool->acquire();
        SQLite::Statement st(*conn, "SELECT t.*, " + owner_sql::kTakeProject + " AS owner FROM take t WHERE t.id=?");
        st.bind(1, take_id);
        if (!st.executeStep()) throw AppError::not_found("take");
        const db::Row row(st);
        take = Take::read(row);
        // Another project's file in the list would make this project's package refused by
        // every import: its media travels with its own project only.
        const auto owner = row.opt_text("owner");
        if (owner && *owner != asset::fetch_asset(*conn, asset_id).project_id)
            throw AppError::param("take " + take_id + " belongs to another project than asset " + asset_id);
    }
    return append_ref_image(app, asset_id, take.file_path, take.sha256.value_or(""), view);
}

OJson asset_set_primary_ref(AppState& app, const std::string& asset_id, const std::string& path) {
    return change_ref_list(app, asset_id, "set primary ref",
                           [&](Json& list) {
                               // A path stored twice by an older version still gets one flag.
                               bool flagged = false;
                               for (auto& entry : list) {
                                   if (!can_flag(entry)) continue;
                                   const bool primary = !flagged && has_path(entry, path);
                                   entry["primary"] = primary;
                                   flagged = flagged || primary;
                               }
                               return true;
                           })
        .to_json();
}

OJson asset_remove_ref_image(AppState& app, const std::string& asset_id, const std::string& path) {
    return change_ref_list(app, asset_id, "remove ref image",
                           [&](Json& list) {
                               bool removed_primary = false;
                               Json kept = Json::array();
                               for (auto& entry : list) {
                                   if (!has_path(entry, path)) {
                                       kept.push_back(std::move(entry));
                                       continue;
                                   }
                                   auto flag = entry.find("primary");
                                   if (flag != entry.end() && flag->is_boolean() && flag->get<bool>())
                                       removed_primary = true;
                               }
                               if (removed_primary)
                                   for (auto& entry : kept)
                                       if (can_flag(entry)) {
                                           entry["primary"] = true;
                                           break;
                                       }
                               list = std::move(kept);
                               return true;
                           })
        .to_json();
}

}  // namespace velmora
