/*
 * Copies a user's file into the project's upload folder in the media store and returns the copy's
 * stored path with its duration.
 */
#include "commands/edit/edit_commands.h"
#include "commands/edit/probe.h"
#include "core/app_error.h"
#include "core/path_guard.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
void require_project(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, "SELECT 1 FROM project WHERE id=?");
    st.bind(1, project_id);
    if (!st.executeStep()) throw AppError::not_found("project");
}
}  // namespace

OJson edit_import_media(const AppHandle&, AppState& app, const std::string& project_id, const std::string& src_path) {
    // Checked first, so an unknown project id leaves no copied file behind.
    require_project(*app.pool, project_id);
    const StoredFile copy = app.media_store->import_file(project_id + "/upload", path_guard::check_source(src_path));
    // Measured on the stored copy, which is the file the returned path names.
    const double duration = edit::probe_duration(app.media_store->resolve(copy.path));
    return edit::ImportedAudio{copy.path, duration}.to_json();
}

}  // namespace velmora
