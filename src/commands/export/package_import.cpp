#include "commands/export/contained_file.h"
#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/import_guard.h"
#include "commands/export/import_rows.h"
#include "commands/export/import_rules.h"
#include "commands/export/package_manifest.h"
#include "commands/export/zip_reader.h"
#include "core/atomic_file.h"
#include "core/own_threads.h"
#include "core/path_guard.h"
#include "db/ids.h"

#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <sys/statvfs.h>
#include <thread>
#include <unordered_set>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using export_::ZipReader;

constexpr size_t kChunk = 1 << 20;
constexpr size_t kMaxWorkers = 4;
// Room left on the data directory's file system beyond the media (and a twentieth of it), for
// the database and whatever else writes there meanwhile.
constexpr uint64_t kFreeSpaceMargin = uint64_t{256} << 20;

// Reads "data.json" once from its start, handing its records to `visit`; the entry and the
// document are judged as the format says, first failure first.
export_::ManifestHead read_records(const ZipReader& zip, const std::function<void(export_::AnyRecord&)>& visit) {
    const auto index = zip.find("data.json");
    if (!index || !zip.entry(*index).readable) throw AppError::param("not a vmpkg file");
    std::optional<ZipReader::Stream> stream;
    try {
        stream.emplace(zip.open(*index));
    } catch (const AppError&) { throw AppError::param("not a vmpkg file"); }
    export_::ManifestInput input([&](char* buffer, size_t size) { return stream->read(buffer, size); });
    try {
        return export_::read_manifest(input, visit);
    } catch (const export_::BadManifest&) { throw AppError::param("bad vmpkg data"); }
}

// What a first reading of the package learns: its project, the keys of its records, whether
// they came in the order of the tables, and the first failure of each rule on its records,
// raised in the order the rules are judged once the whole document is known to be a package.
struct Survey {
    export_::PkProject project;
    export_::PackageKeys keys;
    bool in_table_order = true;
    std::array<std::exception_ptr, 3> failures;  // the last: the guard's

    void raise() const {
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
    }
};

// Every rule an import holds each record to on its own, the rules' failures in the order they are
// judged; the rules that need the package's project are the guard's.
template <class Fail>
void judge_record(const export_::AnyRecord& record, const MediaStore& store, Fail&& fail) {
    fail(0, [&] { export_::refuse_bad_paths(record, store); });
    fail(1, [&] { export_::refuse_long_texts(record); });
}

// Reads the package once. In the order of the tables, as an export writes them, every record
// comes after the records it refers to, so the guard can judge each one as it is read;
// otherwise the guard reads the package again once its keys are known.
Survey survey_package(const ZipReader& zip, SQLite::Database& db, const MediaStore& store) {
    Survey survey;
    std::optional<export_::ImportGuard> guard;
    const auto note = [&](size_t rule, const auto& check) {
        if (survey.failures[rule]) return;
        try {
            check();
        } catch (const AppError&) { survey.failures[rule] = std::current_exception(); }
    };
    size_t last_table = 0;
    const auto head = read_records(zip, [&](export_::AnyRecord& record) {
        judge_record(record, store, note);
        survey.in_table_order = survey.in_table_order && record.index() >= last_table;
        last_table = record.index();
        auto* project = std::get_if<export_::PkProject>(&record);
        if (project) guard.emplace(db, project->id, survey.keys);
        if (guard && survey.in_table_order) note(2, [&] { guard->check(record); });
        if (project) survey.project = std::move(*project);
        survey.keys.add(record);
    });
    if (head.format != export_::kPackageFormat)
        throw AppError("E_PKG_VERSION", "unsupported format " + std::to_string(head.format));
    // The project's files lie in one directory named after it, beside the shared thumbnails.
    const std::string& id = survey.project.id;
    if (id.empty() || id == "." || id == ".." || id == "thumbs" || id.find_first_of("/\\") != std::string::npos)
        throw AppError::param("package project id is not a plain name: " + id);
    if (!survey.in_table_order) survey.failures[2] = nullptr;  // judged too early: judged again later
    survey.raise();
    return survey;
}

// A reading after the first: every rule is held again, and the package must carry what the
// first reading found, or it changed in between.
void read_again(const ZipReader& zip, const Survey& survey, const MediaStore& store,
                const std::function<void(export_::AnyRecord&)>& visit) {
    export_::PackageKeys keys;
    read_records(zip, [&](export_::AnyRecord& record) {
        judge_record(record, store, [](size_t, const auto& check) { check(); });
        keys.add(record);
        visit(record);
    });
    if (keys != survey.keys) throw AppError::io("the package changed while it was being imported");
}

struct MediaEntry {
    uint64_t index;
    std::string relative;  // below the media directory
    uint64_t size;         // as declared
};

// The media entries to write, every one checked before anything is written: an entry that
// cannot be read fails the import; names outside "media/", with "..", absolute or naming a
// directory are skipped; a name the archive holds twice (zip readers differ on which copy
// counts), a link, a name outside the project's directory and the shared thumbnails, or a
// thumbnail of another project's take refuses the package.
std::vector<MediaEntry> media_entries(const ZipReader& zip, const std::string& project_id, const MediaStore& store,
                                      export_::ImportGuard& guard) {
    std::vector<MediaEntry> out;
    std::unordered_set<std::string> names;
    const std::string project_dir = project_id + "/";
    for (uint64_t i = 0; i < zip.count(); ++i) {
        const auto entry = zip.entry(i);
        if (!names.insert(entry.name).second)
            throw AppError::param("package entry " + entry.name + " appears more than once");
        if (entry.encrypted) throw AppError::io("package entry " + entry.name + " is encrypted");
        if (!entry.readable)
            throw AppError::io("package entry " + entry.name + " uses compression method " +
                               std::to_string(entry.method) + "; only stored and deflated entries can be read");
        if (!entry.name.starts_with("media/")) continue;
        const std::string rest = entry.name.substr(6);
        if (rest.find("..") != std::string::npos || rest.starts_with("/") || entry.name.ends_with("/") ||
            entry.name.ends_with("\\"))
            continue;
        if (entry.symlink) throw AppError::param("package entry " + entry.name + " is a symbolic link");
        try {
            store.resolve(rest);
        } catch (const AppError& e) { throw export_::io_err(e); }
        if (rest.starts_with(export_::kSharedThumbs)) guard.check_thumbnail(rest, entry.name);
        else if (!rest.starts_with(project_dir))
            throw AppError::param("package entry " + entry.name + " lies outside the project's media");
        out.push_back({i, rest, entry.size});
    }
    return out;
}

// The declared sizes must fit on the data directory's file system with room to spare; what an
// entry really holds is held to its declared size while it is read.
void require_free_space(const fs::path& root, const std::vector<MediaEntry>& entries) {
    uint64_t needed = kFreeSpaceMargin;
    const auto add = [&](uint64_t bytes) { needed = bytes > UINT64_MAX - needed ? UINT64_MAX : needed + bytes; };
    for (const auto& e : entries) {
        add(e.size);
        add(e.size / 20);
    }
    struct statvfs fs_info {};
    if (::statvfs(root.c_str(), &fs_info) != 0) throw AppError::io(errno_text("cannot read the free space of", root));
    const uint64_t available = static_cast<uint64_t>(fs_info.f_bavail) * fs_info.f_frsize;
    if (needed > available)
        throw AppError::io("not enough free space for the package: it needs " + std::to_string(needed >> 20) +
                           " MiB and " + std::to_string(available >> 20) + " MiB are free");
}

void extract_one(const ZipReader& zip, const MediaEntry& e, export_::StagedFiles& staged, std::vector<char>& buffer) {
    auto stream = zip.open(e.index);
    auto out = staged.open(e.relative);
    while (const size_t n = stream.read(buffer.data(), buffer.size())) out.write(std::string_view(buffer.data(), n));
    out.finish();
}

// Several entries are written at once, each worker reading through an archive handle of its
// own: checksumming what is read and copying it into the page cache is most of the time,
// and it divides across cores (over fewer where the system refuses threads). The first
// failure stops the workers at their next entry.
void extract(const fs::path& src, const std::vector<MediaEntry>& entries, export_::StagedFiles& staged) {
    const size_t workers =
        std::min<size_t>({kMaxWorkers, entries.size(), std::max(1u, std::thread::hardware_concurrency())});
    std::atomic<size_t> next{0};
    run_shared(workers, [&](const std::atomic<bool>& failed) {
        const ZipReader zip(src);
        std::vector<char> buffer(kChunk);
        for (size_t i; !failed && (i = next++) < entries.size();) extract_one(zip, entries[i], staged, buffer);
    });
}
// Writes the package's rows in one transaction, parents first, each row replacing the row of
// the same key; the project's updated_at becomes the time of the import. Another project's
// rows are never touched: the guard holds every record again inside the transaction. A list
// is written whole where the document has it after every list it depends on, as an export
// writes it; a document ordered otherwise is read once more for each list it has too early.
void write_rows(db::Pool& pool, const ZipReader& zip, const Survey& survey, const MediaStore& store) {
    auto conn = pool.acquire();
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    export_::ImportGuard guard(*conn, survey.project.id, survey.keys);
    export_::RowWriter rows(*conn);
    export_::PkProject project = survey.project;
    project.updated_at = db::now_ms();
    rows.insert(export_::AnyRecord(std::move(project)));

    std::array<bool, export_::kTables> written{};
    for (size_t t = 0; t < export_::kTables; ++t) written[t] = t == 0 || survey.keys.counts[t] == 0;
    const auto ready = [&](size_t table) {
        return !written[table] && std::all_of(written.begin(), written.begin() + table, std::identity{});
    };
    while (!std::all_of(written.begin(), written.end(), std::identity{})) {
        std::optional<size_t> writing;
        read_again(zip, survey, store, [&](export_::AnyRecord& record) {
            guard.check(record);
            const size_t table = record.index();
            if (writing && *writing != table) written[*std::exchange(writing, std::nullopt)] = true;
            if (writing || ready(table)) {
                writing = table;
                export_::cancel_active_tasks(record);
                rows.insert(record);
            }
        });
        if (writing) written[*writing] = true;
    }
    tx.commit();
}
}  // namespace

OJson project_import_package(AppState& app, const std::string& src_file) {
    const ZipReader zip(path_guard::check_source(src_file));
    const MediaStore& store = *app.media_store;
    std::vector<MediaEntry> entries;
    std::optional<Survey> survey;
    {
        auto conn = app.pool->acquire();
        survey = survey_package(zip, *conn, store);
        export_::ImportGuard guard(*conn, survey->project.id, survey->keys);
        if (!survey->in_table_order)
            read_again(zip, *survey, store, [&](const export_::AnyRecord& record) { guard.check(record); });
        entries = media_entries(zip, survey->project.id, store, guard);
    }
    const fs::path& root = store.root();
    require_free_space(root, entries);
    export_::StagedFiles staged(root);
    extract(src_file, entries, staged);
    staged.place();
    write_rows(*app.pool, zip, *survey, store);

    OJson out;
    out["media_files"] = entries.size();
    out["project_id"] = survey->project.id;
    out["title"] = survey->project.title;
    return out;
}

}  // namespace velmora
