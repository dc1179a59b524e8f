#pragma once
#include "commands/export/package_records.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velmora::export_ {

// The keys of the records a package carries, gathered in one reading of its manifest: what
// the guard needs to know of the records it has not come to yet, and what tells a later
// reading that the package has not changed since.
struct PackageKeys {
    std::unordered_set<std::string> assets, episodes, shots, tasks, takes;
    std::array<size_t, kTables> counts{};

    void add(const AnyRecord& record);
    bool operator==(const PackageKeys&) const = default;
};

// The directory below the media directory that the thumbnails of every project share.
inline constexpr std::string_view kSharedThumbs = "thumbs/";

// Keeps an import from changing another project's data. A row belongs to the project of
// its chain of parents (a task and an asset image take: to the project their request
// names); a package is refused ("E_PARAM") when a record's key already exists locally
// under another project, when a record hangs under another project's row, or when a task's
// request names another project or its episode, shot or asset (a retried task would write
// its take there). Nor may a record point at another project's rows: a pick's asset, a shot's
// selected take, a task's target, or a path (package_paths.h) outside the project's own
// directory of the media directory, but for a shared thumbnail that no take of another project
// uses; the files an asset names are held to the asset rules of the project (import_rules.h).
// A refusal names the record and its field.
class ImportGuard {
public:
    ImportGuard(SQLite::Database& db, std::string project_id, const PackageKeys& keys);

    void check(const AnyRecord& record);
    // A shared thumbnail may be written only when no take outside the package uses it.
    void check_thumbnail(const std::string& relative, const std::string& entry_name);

private:
    std::optional<std::string> owner(SQLite::Statement& query, const std::string& id);
    // Refuses the id when it is a local row of another project, named as the referrer names it.
    void refuse_foreign(SQLite::Statement& query, const std::string& id, const char* what,
                        const std::string& referrer = "");
    void refuse_foreign_request(const PkTask& task);
    void refuse_foreign_target(const PkTask& task);
    void refuse_foreign_paths(const AnyRecord& record);
    bool thumbnail_of_another_project(const std::string& relative);
    void check_one(const PkProject&) {}
    void check_one(const PkAsset& a);
    void check_one(const PkAssetVersion& v);
    void check_one(const PkEpisode& e);
    void check_one(const PkShot& s);
    void check_one(const PkShotAsset& sa);
    void check_one(const PkTask& g);
    void check_one(const PkTake& t);

    std::string project_;
    const PackageKeys& keys_;
    SQLite::Statement project_exists_, asset_owner_, episode_owner_, shot_owner_, task_owner_, take_owner_,
        thumb_users_, thumb_owners_;
};

}  // namespace velmora::export_
