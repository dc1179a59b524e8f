/*
 * Answers what generation has produced, for one task, one asset or a whole project. Each query
 * starts from the takes and reaches its scope through the generation task that made them; only the
 * project listing depends on the task's request text.
 */
#include "commands/asset/asset_commands.h"
#include "core/app_error.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
// Expects a statement already bound and not yet stepped; no rows give an empty array.
OJson takes_json(SQLite::Statement& st) {
    OJson out = OJson::array();
    for (const auto& t : read_all<Take>(st)) out.push_back(t.to_json());
    return out;
}
}  // namespace

// An unknown task is an error, whereas a known one without results answers with its status and an
// empty "takes".
OJson gen_task_result(AppState& app, const std::string& task_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement task(*conn, "SELECT status, error_code FROM gen_task WHERE id=?");
    task.bind(1, task_id);
    if (!task.executeStep()) throw AppError::not_found("task");
    const db::Row row(task);
    OJson out = OJson::object();
    out["status"] = row.text("status");
    out["error_code"] = opt_json(row.opt_text("error_code"));
    SQLite::Statement takes(*conn, "SELECT * FROM take WHERE task_id=? ORDER BY created_at");
    takes.bind(1, task_id);
    out["takes"] = takes_json(takes);
    return out;
}

// The limit counts takes, not tasks, so one large task can fill much of the 36.
OJson asset_gen_candidates(AppState& app, const std::string& asset_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn,
                         "SELECT t.* FROM take t JOIN gen_task g ON g.id = t.task_id WHERE g.target_type='asset' AND "
                         "g.target_id=? ORDER BY t.created_at DESC LIMIT 36");
    st.bind(1, asset_id);
    return takes_json(st);
}

OJson gen_library_list(AppState& app, const std::string& project_id) {
    auto conn = app.pool->acquire();
    // A request text that is not JSON is passed over instead of failing the whole library.
    SQLite::Statement st(*conn,
                         "SELECT t.id, t.file_path, t.thumb_path, t.created_at FROM take t JOIN gen_task g ON "
                         "g.id = t.task_id WHERE g.kind = 'image' AND json_extract(CASE WHEN json_valid(g.request) "
                         "THEN g.request END, '$.project_id') = ? ORDER BY t.created_at DESC LIMIT 300");
    // A request that is invalid or lacks a `project_id` extracts as NULL, which equals no id, so
    // its takes are left out.
    st.bind(1, project_id);
    // Made once before the loop, this row reads whichever result the statement currently stands
    // on.
    const db::Row row(st);
    OJson out = OJson::array();
    while (st.executeStep()) {
        OJson image = OJson::object();
        image["id"] = row.text("id");
        image["file_path"] = row.text("file_path");
        image["thumb_path"] = opt_json(row.opt_text("thumb_path"));
        image["created_at"] = row.integer("created_at");
        out.push_back(std::move(image));
    }
    return out;
}

}  // namespace velmora
