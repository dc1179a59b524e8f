#include "commands/task/task_commands.h"

#include "core/app_error.h"
#include "db/ids.h"
#include "db/row.h"
#include "models/damaged_row.h"
#include "queue/job_account.h"
#include "queue/task_status.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
int64_t scalar(db::Pool& pool, const std::string& sql, std::optional<int64_t> param = std::nullopt) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, sql);
    if (param) st.bind(1, *param);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// Runs a status-guarded update; true when it changed the row.
bool guarded_update(db::Pool& pool, const std::string& sql, const std::string& id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, sql);
    st.bind(1, db::now_ms());
    st.bind(2, id);
    return st.exec() > 0;
}

// Only the sign-in that posted a kept job can ask for it: the retry waits until its service is set
// and its account signed in again. Signed out, or an account not known, the worker's own asking
// decides.
void refuse_other_sign_in(db::Pool& pool, const std::string& id) {
    std::string kind;
    SignInIdentity job;
    {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn,
                             "SELECT kind, job_service, job_account_id, job_account_email FROM gen_task "
                             "WHERE id=? AND provider_task_id IS NOT NULL");
        st.bind(1, id);
        if (!st.executeStep()) return;
        const db::Row row(st);
        kind = row.text("kind");
        job = queue::read_job_sign_in(row);
    }
    queue::refuse_other_sign_in(pool, kind, job, queue::stored_sign_in());
}

template <class F>
OJson db_call(F&& f) {
    try {
        return f();
    } catch (const AppError&) { throw; } catch (const std::exception& e) {
        throw AppError::from(e);
    }
}
}  // namespace

int64_t day_start_utc8(int64_t now_ms) {
    constexpr int64_t kEightHours = 28800000, kDay = 86400000;
    return (now_ms + kEightHours) / kDay * kDay - kEightHours;
}

OJson task_list(AppState& app, std::optional<int64_t> limit, std::optional<int64_t> offset) {
    return db_call([&] {
        auto conn = app.pool->acquire();
        SQLite::Statement st(*conn, queue::task_select(" ORDER BY created_at DESC LIMIT ? OFFSET ?"));
        st.bind(1, limit.value_or(100));
        st.bind(2, offset.value_or(0));
        OJson out = OJson::array();
        read_each(
            st, TaskDTO::read, [&](const TaskDTO& t) { out.push_back(t.to_json()); },
            [&](const DamagedRow& d) { out.push_back(d.to_json()); });
        return out;
    });
}

OJson task_count(AppState& app) {
    return db_call([&] { return OJson(scalar(*app.pool, "SELECT COUNT(*) FROM gen_task")); });
}

OJson task_stats(AppState& app) {
    return db_call([&] {
        OJson out;
        out["active"] = scalar(*app.pool, queue::where_active("SELECT COUNT(*) FROM gen_task WHERE "));
        out["today_succeeded"] =
            scalar(*app.pool, "SELECT COUNT(*) FROM gen_task WHERE status='succeeded' AND updated_at >= ?",
                   day_start_utc8(db::now_ms()));
        out["failed"] = scalar(*app.pool, "SELECT COUNT(*) FROM gen_task WHERE status='failed'");
        out["total"] = scalar(*app.pool, "SELECT COUNT(*) FROM gen_task");
        return out;
    });
}

OJson task_cancel(AppState& app, const std::string& id) {
    return db_call([&] {
        if (!guarded_update(
                *app.pool,
                queue::where_active("UPDATE gen_task SET status='canceled', updated_at=?, passing_answer=NULL, "
                                    "passing_since=NULL WHERE id=? AND "),
                id))
            throw AppError("E_TASK_STATE", "task not cancelable");
        return OJson();
    });
}

// The job id stays: the worker asks the service whether that job still stands, and takes up one
// it still runs or made (and charged for) instead of posting the job again.
OJson task_retry(AppState& app, TaskQueue& queue, const std::string& id) {
    return db_call([&] {
        refuse_other_sign_in(*app.pool, id);
        if (!queue.retry(id)) throw AppError("E_TASK_STATE", "task not retryable");
        return OJson();
    });
}

}  // namespace velmora
