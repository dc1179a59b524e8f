/*
 * Refuses package records that would overwrite or point at another project's data, by looking up
 * which project owns the local rows they name. The keys must cover the whole package before
 * check() is called: a reference to an id that the package carries is let through, because that id
 * is tested when its own record is checked. check() picks the test for the record's type and then
 * tests its stored paths. An id without a local row, or whose row yields no owner, passes the
 * ownership lookup.
 */
#include "commands/export/import_guard.h"

#include "commands/export/import_rules.h"
#include "commands/export/package_paths.h"
#include "core/app_error.h"
#include "db/owner_sql.h"
#include "models/stored_paths.h"
#include "queue/task_request.h"

namespace velmora::export_ {
using owner_sql::kTakeProject;
using owner_sql::kTaskProject;

void PackageKeys::add(const AnyRecord& record) {
    // Counts cover every record, also the types whose keys are not kept below and repeated ids
    // that a set would swallow, so comparing two readings notices a change in those numbers too.
    ++counts[record.index()];
    std::visit(
        [this](const auto& r) {
            using R = std::remove_cvref_t<decltype(r)>;
            if constexpr (std::is_same_v<R, PkAsset>) assets.insert(r.id);
            else if constexpr (std::is_same_v<R, PkEpisode>) episodes.insert(r.id);
            else if constexpr (std::is_same_v<R, PkShot>) shots.insert(r.id);
            else if constexpr (std::is_same_v<R, PkTask>) tasks.insert(r.id);
            else if constexpr (std::is_same_v<R, PkTake>) takes.insert(r.id);
        },
        record);
}

// Keeps a reference to keys, which must outlive the guard, and prepares each lookup once for use
// with many records.
ImportGuard::ImportGuard(SQLite::Database& db, std::string project_id, const PackageKeys& keys)
    : project_(std::move(project_id)),
      keys_(keys),
      project_exists_(db, "SELECT id FROM project WHERE id=?"),
      asset_owner_(db, "SELECT project_id FROM asset WHERE id=?"),
      episode_owner_(db, "SELECT project_id FROM episode WHERE id=?"),
      shot_owner_(db, "SELECT e.project_id FROM shot s JOIN episode e ON e.id=s.episode_id WHERE s.id=?"),
      task_owner_(db, "SELECT " + kTaskProject + " FROM gen_task g WHERE g.id=?"),
      take_owner_(db, "SELECT " + kTakeProject + " FROM take t WHERE t.id=?"),
      thumb_users_(db, "SELECT id FROM take WHERE thumb_path=?"),
      thumb_owners_(db, "SELECT " + kTakeProject + " FROM take t WHERE t.thumb_path=?") {}

// Returns the first column of the first row. A missing row and a null owner both give none, so
// callers can't tell them apart. The reset comes first because the statement may still stand on
// the row of an earlier lookup.
std::optional<std::string> ImportGuard::owner(SQLite::Statement& query, const std::string& id) {
    query.reset();
    query.bind(1, id);
    if (!query.executeStep() || query.getColumn(0).isNull()) return std::nullopt;
    return query.getColumn(0).getString();
}

// An empty referrer means the id is the record's own key; otherwise the error names the field that
// points at the id.
void ImportGuard::refuse_foreign(SQLite::Statement& query, const std::string& id, const char* what,
                                 const std::string& referrer) {
    const auto project = owner(query, id);
    if (!project || *project == project_) return;
    if (referrer.empty()) throw AppError::param(std::string(what) + " " + id + " belongs to another project");
    throw AppError::param(referrer + " names " + what + " " + id + " of another project");
}

void ImportGuard::refuse_foreign_request(const PkTask& task) {
    const auto request = TaskRequest::parse(task.request);
    if (!request) return;  // the queue cannot read it either: such a task never runs
    // A foreign project id is refused only if that project exists locally; the lookup returns the
    // id itself, so here it serves as an existence test.
    if (request->project_id != project_ && owner(project_exists_, request->project_id))
        throw AppError::param("task " + task.id + " names another project");
    const std::string referrer = "task " + task.id + " request ";
    if (request->episode_id && !keys_.episodes.contains(*request->episode_id))
        refuse_foreign(episode_owner_, *request->episode_id, "episode", referrer + "episode_id");
    if (request->shot_id && !keys_.shots.contains(*request->shot_id))
        refuse_foreign(shot_owner_, *request->shot_id, "shot", referrer + "shot_id");
    if (request->asset_id && !keys_.assets.contains(*request->asset_id))
        refuse_foreign(asset_owner_, *request->asset_id, "asset", referrer + "asset_id");
}

// A task's target is a shot or an asset by its target_type; whatever the type says, the id may
// name no other project's row.
void ImportGuard::refuse_foreign_target(const PkTask& task) {
    // One id is tried against three tables, since the type is not consulted; a foreign row in any
    // of them is enough to refuse.
    const std::string& id = task.target_id;
    if (keys_.shots.contains(id) || keys_.assets.contains(id) || keys_.episodes.contains(id)) return;
    const std::string referrer = "task " + task.id + " target_id";
    refuse_foreign(shot_owner_, id, "shot", referrer);
    refuse_foreign(asset_owner_, id, "asset", referrer);
    refuse_foreign(episode_owner_, id, "episode", referrer);
}

bool ImportGuard::thumbnail_of_another_project(const std::string& relative) {
    thumb_owners_.reset();
    thumb_owners_.bind(1, relative);
    // Several takes may share one thumbnail, so rows are read until one belongs to another
    // project; takes without a known owner don't count.
    while (thumb_owners_.executeStep())
        if (!thumb_owners_.getColumn(0).isNull() && thumb_owners_.getColumn(0).getString() != project_) return true;
    return false;
}

void ImportGuard::refuse_foreign_paths(const AnyRecord& record) {
    for (const RecordPath& p : stored_paths(record)) {
        // The slash keeps ids with a common beginning apart: for project p1, p1/a.png passes here
        // but p10/a.png does not.
        if (stored_paths::is_web_url(p.path) || p.path == project_ || p.path.starts_with(project_ + "/")) continue;
        if (p.path.starts_with(kSharedThumbs) && !thumbnail_of_another_project(p.path)) continue;
        throw AppError::param(p.record + " " + p.field + " lies outside the project's media: " + p.path);
    }
}

void ImportGuard::check(const AnyRecord& record) {
    // A project record meets the empty overload, so only its paths are tested.
    std::visit([this](const auto& r) { check_one(r); }, record);
    refuse_foreign_paths(record);
}

void ImportGuard::check_one(const PkAsset& a) {
    // Two separate tests: the project the record claims, and the owner of a local row with the
    // same id, which an insert that replaces by key would overwrite.
    if (a.project_id != project_) throw AppError::param("asset " + a.id + " belongs to another project");
    refuse_foreign(asset_owner_, a.id, "asset");
    refuse_bad_asset(a, project_);
}

// A version has no project field, so it is judged by the asset it belongs to, even when the
// package carries that asset.
void ImportGuard::check_one(const PkAssetVersion& v) {
    refuse_foreign(asset_owner_, v.asset_id, "asset");
    refuse_bad_asset(v, project_);
}

void ImportGuard::check_one(const PkEpisode& e) {
    if (e.project_id != project_) throw AppError::param("episode " + e.id + " belongs to another project");
    refuse_foreign(episode_owner_, e.id, "episode");
}

void ImportGuard::check_one(const PkShot& s) {
    refuse_foreign(shot_owner_, s.id, "shot");
    if (!keys_.episodes.contains(s.episode_id))
        refuse_foreign(episode_owner_, s.episode_id, "episode", "shot " + s.id + " episode_id");
    if (s.selected_take_id && !keys_.takes.contains(*s.selected_take_id))
        refuse_foreign(take_owner_, *s.selected_take_id, "take", "shot " + s.id + " selected_take_id");
}

void ImportGuard::check_one(const PkShotAsset& sa) {
    const std::string pick = "pick of shot " + sa.shot_id;
    if (!keys_.shots.contains(sa.shot_id)) refuse_foreign(shot_owner_, sa.shot_id, "shot", pick + " shot_id");
    if (!keys_.assets.contains(sa.asset_id)) refuse_foreign(asset_owner_, sa.asset_id, "asset", pick + " asset_id");
}

void ImportGuard::check_one(const PkTask& g) {
    refuse_foreign(task_owner_, g.id, "task");
    refuse_foreign_request(g);
    refuse_foreign_target(g);
}

void ImportGuard::check_one(const PkTake& t) {
    refuse_foreign(take_owner_, t.id, "take");
    const std::string take = "take " + t.id;
    if (t.shot_id && !keys_.shots.contains(*t.shot_id))
        refuse_foreign(shot_owner_, *t.shot_id, "shot", take + " shot_id");
    // The task id is not optional, unlike shot_id above, so it is looked up whenever the package
    // lacks that task.
    if (!keys_.tasks.contains(t.task_id)) refuse_foreign(task_owner_, t.task_id, "task", take + " task_id");
}

// Stricter than the path test: it compares take ids with the package's keys instead of owners, so
// a take of this same project that the package does not carry also blocks the write.
void ImportGuard::check_thumbnail(const std::string& relative, const std::string& entry_name) {
    thumb_users_.reset();
    thumb_users_.bind(1, relative);
    while (thumb_users_.executeStep())
        if (!keys_.takes.contains(thumb_users_.getColumn(0).getString()))
            throw AppError::param("package entry " + entry_name + " would replace a file of another project");
}

}  // namespace velmora::export_
