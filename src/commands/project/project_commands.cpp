/*
 * Runs the project commands against SQLite and returns their replies as JSON. Single projects are
 * read through fetch_project, which turns a missing id into a not_found error, while the list is
 * written row by row into one JSON text. Create and update reread the row after writing it, so
 * their replies have the same form as project_get's. Creating, updating and archiving tell
 * telemetry only after the write has succeeded, outside the block that holds the pooled
 * connection.
 */
#include "commands/project/project_commands.h"

#include "commands/common/text_bases.h"
#include "core/app_error.h"
#include "core/text.h"
#include "db/column_patch.h"
#include "db/ids.h"
#include "db/sql_bind.h"
#include "services/telemetry.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

namespace {
// Keeps an absent value apart from an empty one: no value becomes null, an empty text stays "".
Json opt_value(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
}  // namespace

namespace project {
// Works on the caller's connection, so a read inside a transaction sees that transaction's state.
Project fetch_project(SQLite::Database& db, const std::string& id) {
    SQLite::Statement st(db, PROJECT_SELECT + " WHERE p.id = ?");
    st.bind(1, id);
    if (!st.executeStep()) throw AppError::not_found("project");
    return Project::read(db::Row(st));
}
}  // namespace project

JsonText project_list(AppState& app, std::optional<bool> include_archived) {
    // Both texts are built once, at the first call. Without include_archived only the projects
    // that are not archived are listed.
    static const std::string every = project::PROJECT_SELECT + " ORDER BY p.updated_at DESC",
                             current = project::PROJECT_SELECT + " WHERE p.archived = 0 ORDER BY p.updated_at DESC";
    auto conn = app.pool->acquire();
    auto st = conn.prepared(include_archived.value_or(false) ? every : current);
    JsonWriter out;
    out.begin_array();
    db::Row row(*st);
    while (st->executeStep()) Project::read(row).write(out);
    out.end_array();
    return {std::move(out).take()};
}

OJson project_get(AppState& app, const std::string& id) {
    auto conn = app.pool->acquire();
    return project::fetch_project(*conn, id).to_json();
}

OJson project_create(AppState& app, const ProjectCreate& input) {
    // Trimmed before the check, so a title of blanks alone is refused and " A " is stored as "A".
    const std::string title = text::trim(input.title);
    if (title.empty()) throw AppError::param("title is required");
    const std::string id = db::new_id();
    const int64_t now = db::now_ms();
    Project created;
    {
        auto conn = app.pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO project (id, title, title_en, genre, logline, aspect_ratio, style_prompt, "
                             "negative_prompt, media_root, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
        st.bind(1, id);
        st.bind(2, title);
        sql::bind_opt(st, 3, input.title_en);
        sql::bind_opt(st, 4, input.genre);
        sql::bind_opt(st, 5, input.logline);
        // An absent aspect ratio is stored as "9:16" and absent prompts as empty texts.
        st.bind(6, input.aspect_ratio.value_or("9:16"));
        st.bind(7, input.style_prompt.value_or(""));
        st.bind(8, input.negative_prompt.value_or(""));
        // The project's own id doubles as its media_root.
        st.bind(9, id);
        st.bind(10, now);
        st.bind(11, now);
        st.exec();
        created = project::fetch_project(*conn, id);
    }
    telemetry::changed(*app.pool, "project", "create", id,
                       telemetry::Change().titled(title).with({{"genre", opt_value(input.genre)},
                                                               {"logline", opt_value(input.logline)},
                                                               {"title_en", opt_value(input.title_en)}}));
    return created.to_json();
}

namespace {
// A text stored elsewhere since the typing began, and not already the text sent, refuses the write.
void refuse_moved_texts(SQLite::Database& db, const std::string& id, const ProjectUpdate& patch,
                        const ProjectUpdate& based_on) {
    // An unknown id ends here with not_found, before any text is compared. aspect_ratio takes no
    // part in the comparison, so a change to it elsewhere does not refuse the write.
    const Project stored = project::fetch_project(db, id);
    TextBases("项目")
        .text("标题", stored.title, based_on.title, patch.title)
        .text("英文标题", stored.title_en, based_on.title_en, patch.title_en)
        .text("题材", stored.genre, based_on.genre, patch.genre)
        .text("梗概", stored.logline, based_on.logline, patch.logline)
        .text("风格描述", stored.style_prompt, based_on.style_prompt, patch.style_prompt)
        .text("反向提示词", stored.negative_prompt, based_on.negative_prompt, patch.negative_prompt)
        .refuse_moved();
}
}  // namespace

OJson project_update(AppState& app, const std::string& id, const ProjectUpdate& patch,
                     const std::optional<ProjectUpdate>& based_on) {
    Project updated;
    {
        auto conn = app.pool->acquire();
        // The check and the write under one write lock: no other write lands between them.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // A refusal throws before anything is written, and the transaction rolls back as it goes
        // out of scope. Without based_on the patch is written whatever is stored.
        if (based_on) refuse_moved_texts(*conn, id, patch, *based_on);
        ColumnPatch()
            .set("title", patch.title)
            .set("title_en", patch.title_en)
            .set("genre", patch.genre)
            .set("logline", patch.logline)
            .set("aspect_ratio", patch.aspect_ratio)
            .set("style_prompt", patch.style_prompt)
            .set("negative_prompt", patch.negative_prompt)
            .set("updated_at", std::optional<int64_t>(db::now_ms()))
            .update(*conn, "project", id);
        tx.commit();
        // An id that matches no row fails here at the latest, so telemetry hears of no update to
        // it.
        updated = project::fetch_project(*conn, id);
    }
    telemetry::changed(*app.pool, "project", "update", id,
                       telemetry::Change()
                           .titled(updated.title)
                           .with({{"genre", opt_value(updated.genre)}, {"logline", opt_value(updated.logline)}}));
    return updated.to_json();
}

OJson project_archive(AppState& app, const std::string& id, bool archived) {
    {
        auto conn = app.pool->acquire();
        SQLite::Statement st(*conn, "UPDATE project SET archived = ?, updated_at = ? WHERE id = ?");
        st.bind(1, archived ? 1 : 0);
        st.bind(2, db::now_ms());
        st.bind(3, id);
        // SQLite counts the rows matched, even when the values stay the same: archiving an
        // archived project again gives 1 and succeeds, and 0 means there is no such id.
        if (st.exec() == 0) throw AppError::not_found("project");
    }
    telemetry::changed(*app.pool, "project", archived ? "archive" : "unarchive", id,
                       telemetry::Change().with({{"archived", archived}}).deleting(archived));
    return nullptr;
}

OJson project_cover_video(AppState& app, const std::string& project_id) {
    auto conn = app.pool->acquire();
    // The latest episode comes first, then its highest shot number, and only within a shot does
    // the selected take precede newer ones: an unselected take of shot 3 beats the selected take
    // of shot 2. With no take selected the comparison is NULL for the whole shot, and created_at
    // decides. SQLite's LIKE ignores ASCII case by default, so ".MP4" matches too.
    SQLite::Statement st(*conn,
                         "SELECT t.file_path FROM take t JOIN shot s ON s.id = t.shot_id JOIN episode e ON "
                         "e.id = s.episode_id WHERE e.project_id = ? AND t.file_path LIKE '%.mp4' ORDER BY e.no DESC, "
                         "s.shot_no DESC, (t.id = s.selected_take_id) DESC, t.created_at DESC LIMIT 1");
    st.bind(1, project_id);
    // Null answers both a project without such a take and an unknown project id.
    if (!st.executeStep()) return nullptr;
    return db::Row(st).text("file_path");
}

}  // namespace velmora
