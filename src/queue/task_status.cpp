/*
 * Maps gen_task rows to the front end's JSON and writes status changes back. Status names are
 * spelled in one switch, which parsing searches in reverse, and the active test is joined into SQL
 * so that the database checks and writes in one statement. A status change ends by reading the row
 * again and emitting it, so listeners get what is stored rather than what was asked for. Database
 * errors end inside the writing and emitting functions.
 */
#include "queue/task_status.h"

#include "core/text.h"
#include "db/ids.h"
#include "models/records.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

// Columns are looked up by name, so the statement behind the row must select each one read here. A
// new field belongs in this function, in to_json and in kTaskSelect.
TaskDTO TaskDTO::read(const db::Row& r) {
    TaskDTO t;
    t.id = r.text("id");
    t.kind = r.text("kind");
    t.target_type = r.text("target_type");
    t.target_id = r.text("target_id");
    t.provider = r.text("provider");
    t.provider_task_id = r.opt_text("provider_task_id");
    t.status = r.text("status");
    t.error_code = r.opt_text("error_code");
    t.error_msg = r.opt_text("error_msg");
    t.cost_credits = r.opt_integer("cost_credits");
    t.billing_mode = r.opt_text("billing_mode");
    t.created_at = r.integer("created_at");
    t.updated_at = r.integer("updated_at");
    t.job_account_email = r.opt_text("job_account_email");
    t.job_service = r.opt_text("job_service");
    t.passing_answer = r.opt_text("passing_answer");
    t.passing_since = r.opt_integer("passing_since");
    return t;
}

OJson TaskDTO::to_json() const {
    OJson o;
    o["id"] = id;
    o["kind"] = kind;
    o["target_type"] = target_type;
    o["target_id"] = target_id;
    o["provider"] = provider;
    o["provider_task_id"] = opt_json(provider_task_id);
    o["status"] = status;
    o["error_code"] = opt_json(error_code);
    o["error_msg"] = opt_json(error_msg);
    // An unknown cost goes out as null, which keeps it apart from a cost of 0.
    o["cost_credits"] = cost_credits ? OJson(*cost_credits) : OJson(nullptr);
    o["billing_mode"] = opt_json(billing_mode);
    o["created_at"] = created_at;
    o["updated_at"] = updated_at;
    o["job_account_email"] = opt_json(job_account_email);
    o["job_service"] = opt_json(job_service);
    o["passing_answer"] = opt_json(passing_answer);
    o["passing_since"] = passing_since ? OJson(*passing_since) : OJson(nullptr);
    return o;
}

namespace queue {

const char* status_name(TaskStatus s) {
    switch (s) {
    case TaskStatus::queued:
        return "queued";
    case TaskStatus::submitted:
        return "submitted";
    case TaskStatus::polling:
        return "polling";
    case TaskStatus::succeeded:
        return "succeeded";
    case TaskStatus::failed:
        return "failed";
    case TaskStatus::canceled:
        return "canceled";
    }
    // Reached only by a value outside the enumerators. Without a default case, the compiler can
    // warn when a new status is missing above.
    return "failed";
}

// The match is exact: "polling" is found, "Polling" and the empty text are not.
std::optional<TaskStatus> parse_status(std::string_view name) {
    for (const TaskStatus s : kTaskStatuses)
        if (name == status_name(s)) return s;
    return std::nullopt;
}

bool is_active_status(std::string_view name) {
    const auto status = parse_status(name);
    return status && is_active(*status);
}

// Both parts bring their own spaces. "SELECT id FROM gen_task WHERE " and " ORDER BY created_at"
// give "SELECT id FROM gen_task WHERE status IN ('queued','submitted','polling') ORDER BY
// created_at".
std::string where_active(std::string_view before, std::string_view after) {
    std::string sql(before);
    sql += kActiveStatusSql;
    sql += after;
    return sql;
}

namespace {
constexpr const char* kTaskSelect =
    "SELECT id, kind, target_type, target_id, provider, provider_task_id, status, error_code, error_msg, "
    "cost_credits, billing_mode, created_at, updated_at, job_account_email, job_service, passing_answer, passing_since "
    "FROM gen_task";
}  // namespace

// Appended to a named string: GCC 12 misreads the inlined "+" of a temporary one (-Warray-bounds).
std::string task_select(std::string_view rest) {
    std::string sql(kTaskSelect);
    sql += rest;
    return sql;
}

void set_status(db::Pool& pool, const AppHandle& app, const std::string& task_id, TaskStatus status) {
    try {
        auto conn = pool.acquire();
        // With the test inside the UPDATE, no cancel can slip in between check and write. A task
        // no longer active matches no row, which is not an error.
        SQLite::Statement st(*conn, where_active("UPDATE gen_task SET status=?, updated_at=? WHERE id=? AND "));
        st.bind(1, status_name(status));
        st.bind(2, db::now_ms());
        st.bind(3, task_id);
        st.exec();
    } catch (const std::exception&) {}
    // Emitted even when no row changed; the payload then shows the status that stood.
    emit_task(pool, app, task_id);
}

void write_failure(db::Pool& pool, const std::string& task_id, const std::string& code, const std::string& message,
                   bool keep_passing_answer) {
    try {
        auto conn = pool.acquire();
        // Both texts have the same four placeholders in the same order, so one set of binds serves
        // either. They differ only in clearing the passing answer.
        SQLite::Statement st(
            *conn, where_active(keep_passing_answer
                                    ? "UPDATE gen_task SET status='failed', error_code=?, error_msg=?, updated_at=? "
                                      "WHERE id=? AND "
                                    : "UPDATE gen_task SET status='failed', error_code=?, error_msg=?, updated_at=?, "
                                      "passing_answer=NULL, passing_since=NULL WHERE id=? AND "));
        st.bind(1, code);
        st.bind(2, text::cut_chars(message, 500));
        st.bind(3, db::now_ms());
        st.bind(4, task_id);
        st.exec();
    } catch (const std::exception&) {}
}

void emit_task(db::Pool& pool, const AppHandle& app, const std::string& task_id) {
    OJson payload;
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, task_select(" WHERE id = ?"));
        st.bind(1, task_id);
        if (!st.executeStep()) return;
        payload = TaskDTO::read(db::Row(st)).to_json();
    } catch (const std::exception&) { return; }
    // The connection and statement ended with the block above, so listeners run while this
    // function holds neither. A listener's exception stops here and does not fail the task's run.
    try {
        app.emit("task_updated", payload);
    } catch (const std::exception&) {}
}
}  // namespace queue

}  // namespace velmora
