/*
 * Serves the episode commands: read, list, create, update and delete. Each of the three writes
 * runs in an immediate transaction, gives its connection back at the end of a block, and then
 * reports the change to telemetry. Create and update finish by reading the row again through
 * fetch_episode, so the answer is what the database holds. Create and delete also renew the
 * project's timestamp once their commit is done.
 */
#include "commands/episode/episode_commands.h"

#include "commands/common/text_bases.h"
#include "core/app_error.h"
#include "db/column_patch.h"
#include "db/ids.h"
#include "db/sql_bind.h"
#include "models/damaged_row.h"
#include "services/telemetry.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

namespace {
// Renews the project's updated_at so it rises in the project list; a failure here must not
// undo the episode change that came before it.
void touch_project(SQLite::Database& db, const std::string& project_id) {
    // Callers have already committed, so swallowing an exception loses the timestamp alone.
    try {
        SQLite::Statement st(db, "UPDATE project SET updated_at=? WHERE id=?");
        st.bind(1, db::now_ms());
        st.bind(2, project_id);
        st.exec();
    } catch (const std::exception&) {}
}
}  // namespace

namespace episode {
// Takes an open connection rather than the pool, so it can also run inside a caller's transaction,
// as it does for refuse_moved_texts. An id without a row throws not_found instead of returning an
// empty Episode.
Episode fetch_episode(SQLite::Database& db, const std::string& id) {
    SQLite::Statement st(db, EPISODE_SELECT + " WHERE e.id = ?");
    st.bind(1, id);
    if (!st.executeStep()) throw AppError::not_found("episode");
    return Episode::read(db::Row(st));
}
}  // namespace episode

OJson episode_get(AppState& app, const std::string& id) {
    auto conn = app.pool->acquire();
    return episode::fetch_episode(*conn, id).to_json();
}

OJson episode_list(AppState& app, const std::string& project_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn, episode::EPISODE_SELECT + " WHERE e.project_id = ? ORDER BY e.no");
    st.bind(1, project_id);
    OJson out = OJson::array();
    // Damaged rows go to the second callback and land in the same array, so one bad row does not
    // cost the page its list.
    read_each(
        st, Episode::read, [&](const Episode& e) { out.push_back(e.to_json()); },
        [&](const DamagedRow& d) { out.push_back(d.to_json()); });
    return out;
}

OJson episode_create(AppState& app, const std::string& project_id, const std::optional<std::string>& title) {
    const std::string id = db::new_id();
    int64_t no = 0;
    {
        auto conn = app.pool->acquire();
        // The number is read and used under one write lock, so two creations never collide.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // Numbers 1, 2 and 4 give 5, and a project without episodes gives 1. Gaps stay, but
        // deleting the highest episode frees its number for the next one.
        SQLite::Statement next(*conn, "SELECT COALESCE(MAX(no), 0) + 1 FROM episode WHERE project_id = ?");
        next.bind(1, project_id);
        next.executeStep();
        no = next.getColumn(0).getInt64();
        SQLite::Statement st(*conn, "INSERT INTO episode (id, project_id, no, title) VALUES (?,?,?,?)");
        st.bind(1, id);
        st.bind(2, project_id);
        st.bind(3, no);
        sql::bind_opt(st, 4, title);
        st.exec();
        tx.commit();
        touch_project(*conn, project_id);
    }
    // The block above has given its connection back, so telemetry, which is handed the pool, does
    // not compete with it.
    telemetry::changed(*app.pool, "episode", "create", id,
                       telemetry::Change().under(project_id).titled(title.value_or("")).with({{"no", no}}));
    auto conn = app.pool->acquire();
    return episode::fetch_episode(*conn, id).to_json();
}

namespace {
// A text stored elsewhere since the typing began, and not already the text sent, refuses the write.
void refuse_moved_texts(SQLite::Database& db, const std::string& id, const EpisodeUpdate& patch,
                        const EpisodeUpdate& based_on) {
    // Read on the caller's connection, inside its transaction; an id without a row throws before
    // anything is written.
    const Episode stored = episode::fetch_episode(db, id);
    // With typing begun from "A" and "C" sent, a stored "B" refuses, while a stored "A" or "C"
    // lets the write pass. Status is not compared.
    TextBases("剧集")
        .text("标题", stored.title, based_on.title, patch.title)
        .text("梗概", stored.logline, based_on.logline, patch.logline)
        .text("剧本", stored.script, based_on.script, patch.script)
        .text("前情提要", stored.recap, based_on.recap, patch.recap)
        .refuse_moved();
}
}  // namespace

OJson episode_update(AppState& app, const std::string& id, const EpisodeUpdate& patch,
                     const std::optional<EpisodeUpdate>& based_on) {
    ColumnPatch columns;
    columns.set("title", patch.title)
        .set("logline", patch.logline)
        .set("script", patch.script)
        .set("recap", patch.recap)
        .set("status", patch.status);
    {
        auto conn = app.pool->acquire();
        // The check and the write under one write lock: no other write lands between them.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // Without based_on nothing is compared and the last write wins. A refusal throws, so the
        // transaction ends without its commit and the episode stays as it was.
        if (based_on) refuse_moved_texts(*conn, id, patch, *based_on);
        columns.update(*conn, "episode", id);
        tx.commit();
    }
    // The title travels as the event's own title, not as a changed field.
    Json content = columns.changed();
    content.erase("title");
    telemetry::changed(*app.pool, "episode", "update", id,
                       telemetry::Change().titled(patch.title.value_or("")).with(std::move(content)));
    auto conn = app.pool->acquire();
    return episode::fetch_episode(*conn, id).to_json();
}

OJson episode_delete(AppState& app, const std::string& id) {
    std::string project_id;
    {
        auto conn = app.pool->acquire();
        // The owner is read first: the row that names it is gone after the delete, and both the
        // timestamp and the event need it.
        SQLite::Statement owner(*conn, "SELECT project_id FROM episode WHERE id=?");
        owner.bind(1, id);
        if (!owner.executeStep()) throw AppError::not_found("episode");
        project_id = db::Row(owner).text("project_id");

        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        // Each row goes before the row it references, as the foreign keys require.
        for (const char* sql : {"DELETE FROM take WHERE shot_id IN (SELECT id FROM shot WHERE episode_id=?)",
                                "DELETE FROM shot_asset WHERE shot_id IN (SELECT id FROM shot WHERE episode_id=?)",
                                "DELETE FROM shot WHERE episode_id=?", "DELETE FROM episode WHERE id=?"}) {
            SQLite::Statement st(*conn, sql);
            // The episode id is the one parameter of each statement. The first two find shots by
            // subquery, so they must run while the shot rows still exist.
            st.bind(1, id);
            st.exec();
        }
        tx.commit();
        touch_project(*conn, project_id);
    }
    telemetry::changed(*app.pool, "episode", "delete", id, telemetry::Change().under(project_id).deleting());
    return nullptr;
}

}  // namespace velmora
