#include "commands/export/package_manifest.h"
#include "core/app_error.h"
#include "core/json.h"
#include "db/ids.h"
#include "db/row.h"
#include <SQLiteCpp/Statement.h>
#include <cmath>

namespace export_ {
namespace {
void read_column(const db::Row& row, SQLite::Statement&, const char* name, std::string& v) { v = row.text(name); }
void read_column(const db::Row& row, SQLite::Statement&, const char* name, int64_t& v) { v = row.integer(name); }
void read_column(const db::Row& row, SQLite::Statement&, const char* name, std::optional<std::string>& v) {
    v = row.opt_text(name);
}
void read_column(const db::Row& row, SQLite::Statement& st, const char* name, std::optional<int64_t>& v) {
    v = st.getColumn(name).isNull() ? std::nullopt : std::optional(row.integer(name));
}
void read_column(const db::Row& row, SQLite::Statement&, const char* name, std::optional<double>& v) {
    v = row.opt_real(name);
}

template <class R>
R read_record(SQLite::Statement& st) {
    R record;
    const db::Row row(st);
    for_each_column<R>([&](const auto& c) { read_column(row, st, c.name, record.*(c.member)); });
    return record;
}

template <class R>
std::vector<R> read_records(SQLite::Database& db, const char* sql, const std::string& project_id) {
    SQLite::Statement st(db, sql);
    st.bind(1, project_id);
    std::vector<R> out;
    while (st.executeStep()) out.push_back(read_record<R>(st));
    return out;
}

void put(OJson& slot, const std::string& v) { slot = v; }
void put(OJson& slot, int64_t v) { slot = v; }
void put(OJson& slot, double v) { slot = std::isfinite(v) ? OJson(v) : OJson(); }
template <class T>
void put(OJson& slot, const std::optional<T>& v) {
    if (v) put(slot, *v);
    else slot = nullptr;
}

template <class R>
OJson record_json(const R& record) {
    OJson out = OJson::object();
    for_each_column<R>([&](const auto& c) { put(out[c.name], record.*(c.member)); });
    return out;
}
}  // namespace

Package read_project_package(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    Package package;
    SQLite::Statement project(*conn, "SELECT * FROM project WHERE id=?");
    project.bind(1, project_id);
    if (!project.executeStep()) throw AppError::not_found("project");
    package.project = read_record<PkProject>(project);
    package.exported_at = db::now_ms();

    // Tasks carry no project column: their request text names the project.
    package.assets = read_records<PkAsset>(*conn, "SELECT * FROM asset WHERE project_id=?", project_id);
    package.asset_versions = read_records<PkAssetVersion>(
        *conn, "SELECT v.* FROM asset_version v JOIN asset a ON a.id=v.asset_id WHERE a.project_id=?", project_id);
    package.episodes = read_records<PkEpisode>(*conn, "SELECT * FROM episode WHERE project_id=?", project_id);
    package.shots = read_records<PkShot>(
        *conn, "SELECT s.* FROM shot s JOIN episode e ON e.id=s.episode_id WHERE e.project_id=?", project_id);
    package.shot_assets = read_records<PkShotAsset>(*conn,
                                                    "SELECT sa.* FROM shot_asset sa JOIN shot s ON s.id=sa.shot_id "
                                                    "JOIN episode e ON e.id=s.episode_id WHERE e.project_id=?",
                                                    project_id);
    package.gen_tasks = read_records<PkTask>(*conn, "SELECT g.* FROM gen_task g WHERE g.request LIKE '%' || ? || '%'",
                                             project_id);
    package.takes = read_records<PkTake>(
        *conn, "SELECT t.* FROM take t JOIN gen_task g ON g.id=t.task_id WHERE g.request LIKE '%' || ? || '%'",
        project_id);
    return package;
}

std::string manifest_text(const Package& package) {
    OJson doc = OJson::object();
    doc["format"] = package.format;
    doc["exported_at"] = package.exported_at;
    doc["project"] = record_json(package.project);
    for_each_list(package, [&](const char* key, const auto& list) {
        OJson& items = doc[key] = OJson::array();
        for (const auto& record : list) items.push_back(record_json(record));
    });
    return doc.dump();
}

}  // namespace export_
