/*
 * Streams a project's rows into "data.json" in one forward pass over a single connection. Each row
 * becomes a record (`read_record`), is shown to a hook that may inspect or change it, is turned
 * into JSON (`record_json`) and goes out through `ManifestFile` before the next row is read.
 * Stream errors are not checked while writing, so `close` must be called at the end for a failed
 * write to be noticed.
 */
#include "commands/export/package_manifest.h"
#include "commands/export/travelling_assets.h"
#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/json.h"
#include "db/ids.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <cmath>
#include <fstream>
#include <vector>

namespace velmora::export_ {
namespace {
// The overloads of `read_column` are chosen by the member's type; all take the statement so that
// the generic caller can pass the same arguments.
void read_column(const db::Row& row, SQLite::Statement&, const char* name, std::string& v) { v = row.text(name); }
void read_column(const db::Row& row, SQLite::Statement&, const char* name, int64_t& v) { v = row.integer(name); }
void read_column(const db::Row& row, SQLite::Statement&, const char* name, std::optional<std::string>& v) {
    v = row.opt_text(name);
}
// Null is tested on the statement itself, so that a null column stays apart from a stored 0.
void read_column(const db::Row& row, SQLite::Statement& st, const char* name, std::optional<int64_t>& v) {
    v = st.getColumn(name).isNull() ? std::nullopt : std::optional(row.integer(name));
}
void read_column(const db::Row& row, SQLite::Statement&, const char* name, std::optional<double>& v) {
    v = row.opt_real(name);
}

// The statement must stand on a row. Columns are looked up by name, so extra ones from a `SELECT
// *` are ignored.
template <class R>
R read_record(SQLite::Statement& st) {
    R record;
    const db::Row row(st);
    for_each_column<R>([&](const auto& c) { read_column(row, st, c.name, record.*(c.member)); });
    return record;
}

void put(OJson& slot, std::string&& v) { slot = std::move(v); }
void put(OJson& slot, int64_t v) { slot = v; }
// JSON has no infinity or NaN, so such a value is written as null.
void put(OJson& slot, double v) { slot = std::isfinite(v) ? OJson(v) : OJson(); }
// An empty optional still fills its slot with null, which keeps the key present in each record.
template <class T>
void put(OJson& slot, std::optional<T>&& v) {
    if (v) put(slot, std::move(*v));
    else slot = nullptr;
}

// Empties the record it is given, so callers pass it with std::move and must not read its texts
// afterwards.
template <class R>
OJson record_json(R&& record) {
    OJson out = OJson::object();
    // The texts move into the JSON value: a long script is never held twice.
    for_each_column<std::remove_cvref_t<R>>([&](const auto& c) { put(out[c.name], std::move(record.*(c.member))); });
    return out;
}

// "data.json" written into its file as the rows are read.
class ManifestFile {
public:
    explicit ManifestFile(const std::filesystem::path& file) : file_(file) {
        // Set before the file is opened, because common library implementations ignore a buffer
        // given to an open stream.
        out_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        out_.open(file, std::ios::binary | std::ios::trunc);
        if (!out_) throw AppError::io(errno_text("cannot create", file));
    }
    // A failed write leaves the stream in a failed state that later writes don't clear, so `close`
    // still sees it.
    ManifestFile& append(std::string_view part) {
        out_.write(part.data(), static_cast<std::streamsize>(part.size()));
        return *this;
    }
    // The record's compact text, written as it is produced.
    ManifestFile& append_record(const OJson& record) {
        out_ << record;
        return *this;
    }
    // Closing flushes what is left in the buffer, so a full disk may show only here; the one check
    // covers all earlier writes too.
    void close() {
        out_.close();
        if (!out_) throw AppError::io(errno_text("cannot write", file_));
    }

private:
    std::filesystem::path file_;
    // Declared before `out_` so that it is destroyed after it: the stream may still flush from
    // this buffer in its destructor.
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::ofstream out_;
};

// One list of the manifest: the rows of a query on the project, each written as it is read.
template <class R, class Seen>
void write_list(ManifestFile& out, SQLite::Database& db, std::string_view key, const char* sql,
                const std::string& project_id, Seen&& seen) {
    // The query must have exactly one placeholder, the project's id.
    SQLite::Statement st(db, sql);
    st.bind(1, project_id);
    // The comma can lead without a check because the project member always comes before the lists.
    out.append(",\"").append(key).append("\":[");
    for (bool first = true; st.executeStep(); first = false) {
        R record = read_record<R>(st);
        // Runs before the record is turned into JSON, so what the hook changes is what gets
        // written.
        seen(record);
        if (!first) out.append(",");
        out.append_record(record_json(std::move(record)));
    }
    out.append("]");
}

template <class R>
void write_list(ManifestFile& out, SQLite::Database& db, std::string_view key, const char* sql,
                const std::string& project_id) {
    write_list<R>(out, db, key, sql, project_id, [](const R&) {});
}
}  // namespace

ProjectManifest write_project_manifest(db::Pool& pool, const std::string& project_id,
                                       const std::filesystem::path& file) {
    auto conn = pool.acquire();
    SQLite::Statement project(*conn, "SELECT * FROM project WHERE id=?");
    project.bind(1, project_id);
    // Checked before the file is opened, so an unknown project neither creates a file nor
    // truncates an existing one.
    if (!project.executeStep()) throw AppError::not_found("project");
    ManifestFile out(file);
    PkProject record = read_record<PkProject>(project);
    out.append("{\"format\":" + std::to_string(kPackageFormat) + ",\"exported_at\":" + std::to_string(db::now_ms()) +
               ",\"project\":");
    out.append_record(record_json(std::move(record)));

    // The lists in the manifest's order (kManifestMembers). Tasks carry no project column: their
    // request text names the project.
    ProjectManifest manifest{file, {}};
    // The asset hook sees its record as const, while the one for versions below may alter what is
    // written.
    write_list<PkAsset>(out, *conn, "assets", "SELECT * FROM asset WHERE project_id=?", project_id,
                        [&](const PkAsset& asset) { refuse_untravelling(asset, project_id); });
    write_list<PkAssetVersion>(out, *conn, "asset_versions",
                               "SELECT v.* FROM asset_version v JOIN asset a ON a.id=v.asset_id WHERE a.project_id=?",
                               project_id,
                               [&](PkAssetVersion& version) { leave_out_untravelling(version, project_id); });
    write_list<PkEpisode>(out, *conn, "episodes", "SELECT * FROM episode WHERE project_id=?", project_id);
    write_list<PkShot>(out, *conn, "shots",
                       "SELECT s.* FROM shot s JOIN episode e ON e.id=s.episode_id WHERE e.project_id=?", project_id);
    write_list<PkShotAsset>(out, *conn, "shot_assets",
                            "SELECT sa.* FROM shot_asset sa JOIN shot s ON s.id=sa.shot_id "
                            "JOIN episode e ON e.id=s.episode_id WHERE e.project_id=?",
                            project_id);
    write_list<PkTask>(out, *conn, "gen_tasks", "SELECT g.* FROM gen_task g WHERE g.request LIKE '%' || ? || '%'",
                       project_id);
    // Uses the same condition on the task's request as the list above, so that takes are chosen
    // along with their tasks.
    write_list<PkTake>(out, *conn, "takes",
                       "SELECT t.* FROM take t JOIN gen_task g ON g.id=t.task_id WHERE g.request LIKE '%' || ? || '%'",
                       project_id, [&](const PkTake& take) {
                           // Paths are kept as stored, in row order; a path named by two takes
                           // appears twice.
                           if (take.thumb_path) manifest.thumb_paths.push_back(*take.thumb_path);
                       });
    out.append("}");
    // Must come before the return, so that a manifest is handed back only once its file is
    // completely written.
    out.close();
    return manifest;
}

}  // namespace velmora::export_
