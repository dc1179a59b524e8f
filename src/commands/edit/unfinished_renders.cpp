#include "commands/edit/edit_commands.h"
#include "commands/edit/render_registry.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
// The project's title as it is now; null for a project deleted since.
OJson project_title(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, "SELECT title FROM project WHERE id = ?");
    st.bind(1, project_id);
    return st.executeStep() ? OJson(db::Row(st).text("title")) : OJson();
}
}  // namespace

OJson edit_unfinished_renders(AppState& app) {
    OJson out = OJson::array();
    for (const auto& render : edit::RenderRegistry::shared().take_unfinished()) {
        OJson told = render.to_json();
        told["project_title"] = project_title(*app.pool, render.project_id);
        out.push_back(std::move(told));
    }
    return out;
}

}  // namespace velmora
