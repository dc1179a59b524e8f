/*
 * Stores a generation task as a database row and, as a separate step, passes its id to the queue.
 * The row comes first because the queue is given nothing but the id.
 */
#include "commands/common/gen_request.h"

#include "db/ids.h"
#include "queue/task_queue.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::gen_request {

std::string insert_queued(SQLite::Database& db, const char* kind, const char* target_type, const std::string& target_id,
                          const TaskRequest& request) {
    const std::string id = db::new_id();
    // Read once, so a new row's created_at and updated_at are equal.
    const int64_t now = db::now_ms();
    SQLite::Statement st(db,
                         "INSERT INTO gen_task (id, kind, target_type, target_id, provider, request, status, "
                         "billing_mode, created_at, updated_at) VALUES (?,?,?,?,?,?,'queued','byok',?,?)");
    // Ten columns but eight placeholders: status and billing mode are literals in the SQL.
    st.bind(1, id);
    st.bind(2, kind);
    st.bind(3, target_type);
    st.bind(4, target_id);
    st.bind(5, "jimeng");
    st.bind(6, request.to_text());
    st.bind(7, now);
    st.bind(8, now);
    st.exec();
    return id;
}

void hand_to_queue(TaskQueue* queue, const std::string& task_id) {
    if (queue) queue->spawn(task_id);
}
}  // namespace velmora::gen_request
