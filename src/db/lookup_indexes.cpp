#include "db/lookup_indexes.h"

namespace velmora::db {
void ensure_lookup_indexes(SQLite::Database& db) {
    // The task list pages newest first: without this every page sorts the whole table.
    db.exec("CREATE INDEX IF NOT EXISTS idx_task_created ON gen_task(created_at)");
    // The shot views look up each shot's newest task: without this they scan the whole
    // task history of the account.
    db.exec("CREATE INDEX IF NOT EXISTS idx_task_target ON gen_task(target_id)");
    // A package import asks which takes use each thumbnail it names or carries: without this
    // every one of its takes scans all takes of every project.
    db.exec("CREATE INDEX IF NOT EXISTS idx_take_thumb ON take(thumb_path)");
}
}  // namespace velmora::db
