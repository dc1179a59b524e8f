#include "commands/export/import_guard.h"

#include "core/app_error.h"
#include "queue/task_request.h"

namespace velmora::export_ {
namespace {
// The project a task's request names, when the request is JSON that names one.
const std::string kTaskProject = "CASE WHEN json_valid(g.request) THEN json_extract(g.request,'$.project_id') END";
}  // namespace

void PackageKeys::add(const AnyRecord& record) {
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

ImportGuard::ImportGuard(SQLite::Database& db, std::string project_id, const PackageKeys& keys)
    : project_(std::move(project_id)),
      keys_(keys),
      project_exists_(db, "SELECT id FROM project WHERE id=?"),
      asset_owner_(db, "SELECT project_id FROM asset WHERE id=?"),
      episode_owner_(db, "SELECT project_id FROM episode WHERE id=?"),
      shot_owner_(db, "SELECT e.project_id FROM shot s JOIN episode e ON e.id=s.episode_id WHERE s.id=?"),
      task_owner_(db, "SELECT " + kTaskProject + " FROM gen_task g WHERE g.id=?"),
      take_owner_(db,
                  "SELECT COALESCE((SELECT e.project_id FROM shot s JOIN episode e ON e.id=s.episode_id "
                  "WHERE s.id=t.shot_id), (SELECT " +
                      kTaskProject +
                      " FROM gen_task g WHERE g.id=t.task_id)) "
                      "FROM take t WHERE t.id=?"),
      thumb_users_(db, "SELECT id FROM take WHERE thumb_path=?") {}

std::optional<std::string> ImportGuard::owner(SQLite::Statement& query, const std::string& id) {
    query.reset();
    query.bind(1, id);
    if (!query.executeStep() || query.getColumn(0).isNull()) return std::nullopt;
    return query.getColumn(0).getString();
}

void ImportGuard::refuse_foreign(SQLite::Statement& query, const std::string& id, const char* what) {
    const auto project = owner(query, id);
    if (project && *project != project_)
        throw AppError::param(std::string(what) + " " + id + " belongs to another project");
}

void ImportGuard::refuse_foreign_request(const PkTask& task) {
    const auto request = TaskRequest::parse(task.request);
    if (!request) return;  // the queue cannot read it either: such a task never runs
    if (request->project_id != project_ && owner(project_exists_, request->project_id))
        throw AppError::param("task " + task.id + " names another project");
    if (request->episode_id && !keys_.episodes.contains(*request->episode_id))
        refuse_foreign(episode_owner_, *request->episode_id, "episode");
    if (request->shot_id && !keys_.shots.contains(*request->shot_id))
        refuse_foreign(shot_owner_, *request->shot_id, "shot");
    if (request->asset_id && !keys_.assets.contains(*request->asset_id))
        refuse_foreign(asset_owner_, *request->asset_id, "asset");
}

void ImportGuard::check(const AnyRecord& record) {
    std::visit([this](const auto& r) { check_one(r); }, record);
}

void ImportGuard::check_one(const PkAsset& a) {
    if (a.project_id != project_) throw AppError::param("asset " + a.id + " belongs to another project");
    refuse_foreign(asset_owner_, a.id, "asset");
}

void ImportGuard::check_one(const PkAssetVersion& v) { refuse_foreign(asset_owner_, v.asset_id, "asset"); }

void ImportGuard::check_one(const PkEpisode& e) {
    if (e.project_id != project_) throw AppError::param("episode " + e.id + " belongs to another project");
    refuse_foreign(episode_owner_, e.id, "episode");
}

void ImportGuard::check_one(const PkShot& s) {
    refuse_foreign(shot_owner_, s.id, "shot");
    if (!keys_.episodes.contains(s.episode_id)) refuse_foreign(episode_owner_, s.episode_id, "episode");
}

void ImportGuard::check_one(const PkShotAsset& sa) {
    if (!keys_.shots.contains(sa.shot_id)) refuse_foreign(shot_owner_, sa.shot_id, "shot");
}

void ImportGuard::check_one(const PkTask& g) {
    refuse_foreign(task_owner_, g.id, "task");
    refuse_foreign_request(g);
}

void ImportGuard::check_one(const PkTake& t) {
    refuse_foreign(take_owner_, t.id, "take");
    if (t.shot_id && !keys_.shots.contains(*t.shot_id)) refuse_foreign(shot_owner_, *t.shot_id, "shot");
    if (!keys_.tasks.contains(t.task_id)) refuse_foreign(task_owner_, t.task_id, "task");
}

void ImportGuard::check_thumbnail(const std::string& relative, const std::string& entry_name) {
    thumb_users_.reset();
    thumb_users_.bind(1, relative);
    while (thumb_users_.executeStep())
        if (!keys_.takes.contains(thumb_users_.getColumn(0).getString()))
            throw AppError::param("package entry " + entry_name + " would replace a file of another project");
}

}  // namespace velmora::export_
