#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "db/row.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A gen_task row as the front end sees it.
struct TaskDTO {
    std::string id, kind, target_type, target_id, provider;
    std::optional<std::string> provider_task_id;
    std::string status;
    std::optional<std::string> error_code, error_msg;
    std::optional<int64_t> cost_credits;
    std::optional<std::string> billing_mode;
    int64_t created_at = 0, updated_at = 0;
    // The e-mail of the account its job was posted under, so that a page can name it in the
    // director's language.
    std::optional<std::string> job_account_email;
    // The address of the service its job was posted to, where alone the job can be asked for.
    std::optional<std::string> job_service;
    // While its job's reads meet answers that are not the service's own: the latest of them, as a
    // short neutral text, and since when (ms since the epoch).
    std::optional<std::string> passing_answer;
    std::optional<int64_t> passing_since;

    static TaskDTO read(const db::Row& r);
    OJson to_json() const;
};

namespace queue {
// The states of a generation task. A task is active while the queue still owes it work;
// the other states are final until a retry queues the task again.
enum class TaskStatus { queued, submitted, polling, succeeded, failed, canceled };
inline constexpr TaskStatus kTaskStatuses[] = {TaskStatus::queued,    TaskStatus::submitted, TaskStatus::polling,
                                               TaskStatus::succeeded, TaskStatus::failed,    TaskStatus::canceled};

constexpr bool is_active(TaskStatus s) {
    return s == TaskStatus::queued || s == TaskStatus::submitted || s == TaskStatus::polling;
}
// The stored name of a status ("queued", ...).
const char* status_name(TaskStatus s);
std::optional<TaskStatus> parse_status(std::string_view name);
// True for the name of an active status; false for any other text.
bool is_active_status(std::string_view name);

// The same test as is_active on a gen_task row's status column, for a WHERE clause.
inline constexpr std::string_view kActiveStatusSql = "status IN ('queued','submitted','polling')";
// A statement with that test between its two parts: where_active("... WHERE id=? AND ").
std::string where_active(std::string_view before, std::string_view after = {});

// The task rows' columns as TaskDTO reads them, then the rest of a statement:
// task_select(" WHERE id = ?").
std::string task_select(std::string_view rest);

// Status writes of the queue and its worker. Each applies only while the task is still
// active, so a task cancelled meanwhile stays cancelled. They never fail (a database error
// leaves the row as it is). set_status is followed by "task_updated"; after write_failure the
// caller emits it (the queue writes failures under its lock, and listeners may retry at once).
// A failure clears what the row showed of passing answers, unless `keep_passing_answer` (the
// failure names them).
void set_status(db::Pool& pool, const AppHandle& app, const std::string& task_id, TaskStatus status);
void write_failure(db::Pool& pool, const std::string& task_id, const std::string& code, const std::string& message,
                   bool keep_passing_answer = false);
// Emits "task_updated" with the row as the database holds it now (nothing when unreadable).
void emit_task(db::Pool& pool, const AppHandle& app, const std::string& task_id);
}  // namespace queue

}  // namespace velmora
