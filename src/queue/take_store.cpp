/*
 * Stores takes and answers questions about them, each call borrowing a pooled connection for its
 * own statements. Storing runs in two steps, the insert and then the shot's selection, and only
 * the insert decides whether the call fails. Storing and counting report a database error as
 * AppError, while the shot lookup answers false.
 */
#include "queue/take_store.h"

#include "core/app_error.h"
#include "db/ids.h"
#include "db/sql_bind.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::queue {

std::string store_take(db::Pool& pool, const NewTake& take) {
    // Made before the insert because the shot's update and the caller need the same id.
    const std::string take_id = db::new_id();
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO take (id, shot_id, task_id, file_path, thumb_path, duration_s, sha256, "
                             "created_at, provider_task_id) VALUES (?,?,?,?,?,?,?,?,?)");
        st.bind(1, take_id);
        sql::bind_opt(st, 2, take.shot_id);
        st.bind(3, take.task_id);
        st.bind(4, take.file_path);
        sql::bind_opt(st, 5, take.thumb_path);
        sql::bind_opt(st, 6, take.duration_s);
        sql::bind_opt(st, 7, take.sha256);
        st.bind(8, db::now_ms());
        st.bind(9, take.provider_task_id);
        st.exec();
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
    if (!take.shot_id) return take_id;
    try {
        // The insert's connection handle ended with its block, so this call never holds two at
        // once.
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, "UPDATE shot SET selected_take_id=? WHERE id=?");
        st.bind(1, take_id);
        st.bind(2, *take.shot_id);
        st.exec();
    } catch (const std::exception&) {
        // The take is stored; only the selection is missing.
    }
    return take_id;
}

size_t count_takes(db::Pool& pool, const std::string& task_id, const std::string& provider_task_id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, "SELECT COUNT(*) FROM take WHERE task_id=? AND provider_task_id=?");
        st.bind(1, task_id);
        st.bind(2, provider_task_id);
        // COUNT(*) without GROUP BY yields exactly one row, holding 0 when nothing matches, so the
        // step's result needs no check.
        st.executeStep();
        return static_cast<size_t>(st.getColumn(0).getInt64());
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
}

bool shot_gone(db::Pool& pool, const std::optional<std::string>& shot_id) {
    if (!shot_id) return false;
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, "SELECT 1 FROM shot WHERE id=?");
        st.bind(1, *shot_id);
        return !st.executeStep();
    } catch (const std::exception&) { return false; }
}

}  // namespace velmora::queue
