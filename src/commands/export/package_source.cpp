#include "commands/export/package_manifest.h"
#include "core/app_error.h"
#include "core/json.h"
#include "db/ids.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <cmath>

namespace velmora::export_ {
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

// The text of "data.json" as it is written; it never grows past the limit.
class ManifestText {
public:
    // Refuses when `more` bytes would take the text past the limit.
    void make_room(size_t more) const {
        if (more > kMaxManifestBytes - text_.size())
            throw AppError::io("the project's data exceeds the 64 MiB a package may carry");
    }
    ManifestText& append(std::string_view part) {
        make_room(part.size());
        text_.append(part);
        return *this;
    }
    std::string take() && { return std::move(text_); }

private:
    std::string text_;
};

// The bytes of the current row's texts and blobs, which its JSON form holds at least: a row
// too large for the package is refused while SQLite still holds it, before it is copied.
size_t stored_bytes(SQLite::Statement& st) {
    size_t bytes = 0;
    for (int i = 0; i < st.getColumnCount(); ++i) {
        const SQLite::Column column = st.getColumn(i);
        if (column.isText() || column.isBlob()) bytes += static_cast<size_t>(column.getBytes());
    }
    return bytes;
}

template <class R>
R read_checked_record(ManifestText& out, SQLite::Statement& st) {
    out.make_room(stored_bytes(st));
    return read_record<R>(st);
}

// One list of the manifest: the rows of a query on the project, each written as it is read.
template <class R, class Seen>
void write_list(ManifestText& out, SQLite::Database& db, std::string_view key, const char* sql,
                const std::string& project_id, Seen&& seen) {
    SQLite::Statement st(db, sql);
    st.bind(1, project_id);
    out.append(",\"").append(key).append("\":[");
    for (bool first = true; st.executeStep(); first = false) {
        const R record = read_checked_record<R>(out, st);
        seen(record);
        if (!first) out.append(",");
        out.append(record_json(record).dump());
    }
    out.append("]");
}

template <class R>
void write_list(ManifestText& out, SQLite::Database& db, std::string_view key, const char* sql,
                const std::string& project_id) {
    write_list<R>(out, db, key, sql, project_id, [](const R&) {});
}
}  // namespace

ProjectManifest write_project_manifest(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    SQLite::Statement project(*conn, "SELECT * FROM project WHERE id=?");
    project.bind(1, project_id);
    if (!project.executeStep()) throw AppError::not_found("project");
    ManifestText out;
    const PkProject record = read_checked_record<PkProject>(out, project);
    out.append("{\"format\":" + std::to_string(kPackageFormat) + ",\"exported_at\":" + std::to_string(db::now_ms()) +
               ",\"project\":");
    out.append(record_json(record).dump());

    // The lists in the manifest's order (for_each_list). Tasks carry no project column: their
    // request text names the project.
    ProjectManifest manifest;
    write_list<PkAsset>(out, *conn, "assets", "SELECT * FROM asset WHERE project_id=?", project_id);
    write_list<PkAssetVersion>(out, *conn, "asset_versions",
                               "SELECT v.* FROM asset_version v JOIN asset a ON a.id=v.asset_id WHERE a.project_id=?",
                               project_id);
    write_list<PkEpisode>(out, *conn, "episodes", "SELECT * FROM episode WHERE project_id=?", project_id);
    write_list<PkShot>(out, *conn, "shots",
                       "SELECT s.* FROM shot s JOIN episode e ON e.id=s.episode_id WHERE e.project_id=?", project_id);
    write_list<PkShotAsset>(out, *conn, "shot_assets",
                            "SELECT sa.* FROM shot_asset sa JOIN shot s ON s.id=sa.shot_id "
                            "JOIN episode e ON e.id=s.episode_id WHERE e.project_id=?",
                            project_id);
    write_list<PkTask>(out, *conn, "gen_tasks", "SELECT g.* FROM gen_task g WHERE g.request LIKE '%' || ? || '%'",
                       project_id);
    write_list<PkTake>(out, *conn, "takes",
                       "SELECT t.* FROM take t JOIN gen_task g ON g.id=t.task_id WHERE g.request LIKE '%' || ? || '%'",
                       project_id, [&](const PkTake& take) {
                           if (take.thumb_path) manifest.thumb_paths.push_back(*take.thumb_path);
                       });
    out.append("}");
    manifest.text = std::move(out).take();
    return manifest;
}

}  // namespace velmora::export_
