#include "commands/export/import_guard.h"

#include "core/app_error.h"
#include "queue/task_request.h"

namespace velmora::export_ {
namespace {
// The project a task's request names, when the request is JSON that names one.
const std::string kTaskProject = "CASE WHEN json_valid(g.request) THEN json_extract(g.request,'$.project_id') END";

template <class R, class F>
std::unordered_set<std::string> ids_of(const std::vector<R>& records, F id) {
    std::unordered_set<std::string> out;
    for (const auto& r : records) out.insert(id(r));
    return out;
}
}  // namespace

ImportGuard::ImportGuard(SQLite::Database& db, const Package& package)
    : package_(package),
      assets_(ids_of(package.assets, [](const PkAsset& a) { return a.id; })),
      episodes_(ids_of(package.episodes, [](const PkEpisode& e) { return e.id; })),
      shots_(ids_of(package.shots, [](const PkShot& s) { return s.id; })),
      tasks_(ids_of(package.gen_tasks, [](const PkTask& t) { return t.id; })),
      takes_(ids_of(package.takes, [](const PkTake& t) { return t.id; })),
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
    if (project && *project != package_.project.id)
        throw AppError::param(std::string(what) + " " + id + " belongs to another project");
}

void ImportGuard::refuse_foreign_request(const PkTask& task) {
    const auto request = TaskRequest::parse(task.request);
    if (!request) return;  // the queue cannot read it either: such a task never runs
    if (request->project_id != package_.project.id && owner(project_exists_, request->project_id))
        throw AppError::param("task " + task.id + " names another project");
    if (request->episode_id && !episodes_.contains(*request->episode_id))
        refuse_foreign(episode_owner_, *request->episode_id, "episode");
    if (request->shot_id && !shots_.contains(*request->shot_id)) refuse_foreign(shot_owner_, *request->shot_id, "shot");
    if (request->asset_id && !assets_.contains(*request->asset_id))
        refuse_foreign(asset_owner_, *request->asset_id, "asset");
}

void ImportGuard::check_rows() {
    const std::string& project = package_.project.id;
    for (const auto& a : package_.assets) {
        if (a.project_id != project) throw AppError::param("asset " + a.id + " belongs to another project");
        refuse_foreign(asset_owner_, a.id, "asset");
    }
    for (const auto& v : package_.asset_versions) refuse_foreign(asset_owner_, v.asset_id, "asset");
    for (const auto& e : package_.episodes) {
        if (e.project_id != project) throw AppError::param("episode " + e.id + " belongs to another project");
        refuse_foreign(episode_owner_, e.id, "episode");
    }
    for (const auto& s : package_.shots) {
        refuse_foreign(shot_owner_, s.id, "shot");
        if (!episodes_.contains(s.episode_id)) refuse_foreign(episode_owner_, s.episode_id, "episode");
    }
    for (const auto& sa : package_.shot_assets)
        if (!shots_.contains(sa.shot_id)) refuse_foreign(shot_owner_, sa.shot_id, "shot");
    for (const auto& g : package_.gen_tasks) {
        refuse_foreign(task_owner_, g.id, "task");
        refuse_foreign_request(g);
    }
    for (const auto& t : package_.takes) {
        refuse_foreign(take_owner_, t.id, "take");
        if (t.shot_id && !shots_.contains(*t.shot_id)) refuse_foreign(shot_owner_, *t.shot_id, "shot");
        if (!tasks_.contains(t.task_id)) refuse_foreign(task_owner_, t.task_id, "task");
    }
}

void ImportGuard::check_thumbnail(const std::string& relative, const std::string& entry_name) {
    thumb_users_.reset();
    thumb_users_.bind(1, relative);
    while (thumb_users_.executeStep())
        if (!takes_.contains(thumb_users_.getColumn(0).getString()))
            throw AppError::param("package entry " + entry_name + " would replace a file of another project");
}

}  // namespace velmora::export_
