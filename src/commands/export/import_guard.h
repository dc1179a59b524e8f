#pragma once
#include "commands/export/package_records.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>
#include <string>
#include <unordered_set>

namespace velmora::export_ {

// Keeps an import from changing another project's data. A row belongs to the project of
// its chain of parents (a task and an asset image take: to the project their request
// names); a package is refused ("E_PARAM") when a record's key already exists locally
// under another project, when a record hangs under another project's row, or when a task's
// request names another project or its episode, shot or asset (a retried task would write
// its take there).
class ImportGuard {
public:
    ImportGuard(SQLite::Database& db, const Package& package);

    void check_rows();
    // A shared thumbnail may be written only when no take outside the package uses it.
    void check_thumbnail(const std::string& relative, const std::string& entry_name);

private:
    std::optional<std::string> owner(SQLite::Statement& query, const std::string& id);
    void refuse_foreign(SQLite::Statement& query, const std::string& id, const char* what);
    void refuse_foreign_request(const PkTask& task);

    const Package& package_;
    std::unordered_set<std::string> assets_, episodes_, shots_, tasks_, takes_;
    SQLite::Statement project_exists_, asset_owner_, episode_owner_, shot_owner_, task_owner_, take_owner_,
        thumb_users_;
};

}  // namespace velmora::export_
