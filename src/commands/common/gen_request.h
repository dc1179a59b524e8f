#pragma once
#include "queue/task_request.h"

#include <SQLiteCpp/Database.h>
#include <string>

namespace velmora {

class TaskQueue;

namespace gen_request {
// Inserts a new "queued" task (provider "jimeng", billing "byok") with the request text;
// returns its id.
std::string insert_queued(SQLite::Database& db, const char* kind, const char* target_type, const std::string& target_id,
                          const TaskRequest& request);

// Hands a stored task to the queue. Without a queue in this process the row stays
// "queued" and the next start picks it up.
void hand_to_queue(TaskQueue* queue, const std::string& task_id);
}  // namespace gen_request

}  // namespace velmora
