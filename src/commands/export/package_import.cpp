#include "commands/export/contained_file.h"
#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/import_guard.h"
#include "commands/export/import_rows.h"
#include "commands/export/import_rules.h"
#include "commands/export/package_manifest.h"
#include "commands/export/zip_reader.h"
#include "core/atomic_file.h"
#include "core/path_guard.h"
#include "core/text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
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

std::string manifest_of(const ZipReader& zip) {
    const auto index = zip.find("data.json");
    if (!index || !zip.entry(*index).readable) throw AppError::param("not a vmpkg file");
    if (zip.entry(*index).size > export_::kMaxManifestBytes) throw AppError::param("data.json is larger than 64 MiB");
    std::optional<ZipReader::Stream> stream;
    try {
        stream.emplace(zip.open(*index));
    } catch (const AppError&) { throw AppError::param("not a vmpkg file"); }
    std::string text;
    std::vector<char> buffer(1 << 16);
    while (const size_t n = stream->read(buffer.data(), buffer.size())) {
        text.append(buffer.data(), n);
        if (text.size() > export_::kMaxManifestBytes) throw AppError::param("data.json is larger than 64 MiB");
    }
    if (!text::is_valid_utf8(text)) throw AppError::io("data.json is not valid UTF-8");
    return text;
}

export_::Package package_of(const ZipReader& zip) {
    auto package = export_::parse_manifest(manifest_of(zip));
    if (!package) throw AppError::param("bad vmpkg data");
    if (package->format != export_::kPackageFormat)
        throw AppError("E_PKG_VERSION", "unsupported format " + std::to_string(package->format));
    // The project's files lie in one directory named after it, beside the shared thumbnails.
    const std::string& id = package->project.id;
    if (id.empty() || id == "." || id == ".." || id == "thumbs" || id.find_first_of("/\\") != std::string::npos)
        throw AppError::param("package project id is not a plain name: " + id);
    return std::move(*package);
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
std::vector<MediaEntry> media_entries(const ZipReader& zip, const export_::Package& package, const MediaStore& store,
                                      export_::ImportGuard& guard) {
    std::vector<MediaEntry> out;
    std::unordered_set<std::string> names;
    const std::string project_dir = package.project.id + "/";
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
        if (rest.starts_with("thumbs/")) guard.check_thumbnail(rest, entry.name);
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
// and it divides across cores. The first failure stops the workers at their next entry.
void extract(const fs::path& src, const std::vector<MediaEntry>& entries, export_::StagedFiles& staged) {
    const size_t workers =
        std::min<size_t>({kMaxWorkers, entries.size(), std::max(1u, std::thread::hardware_concurrency())});
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&] {
        try {
            const ZipReader zip(src);
            std::vector<char> buffer(kChunk);
            for (size_t i; !failed && (i = next++) < entries.size();) extract_one(zip, entries[i], staged, buffer);
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::jthread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    threads.clear();  // joins
    if (failure) std::rethrow_exception(failure);
}
}  // namespace

OJson project_import_package(AppState& app, const std::string& src_file) {
    const ZipReader zip(path_guard::check_source(src_file));
    export_::Package package = package_of(zip);
    export_::refuse_bad_take_paths(package, *app.media_store);
    export_::refuse_long_texts(package);
    export_::refuse_bad_ref_lists(package);
    export_::cancel_active_tasks(package);

    std::vector<MediaEntry> entries;
    {
        auto conn = app.pool->acquire();
        export_::ImportGuard guard(*conn, package);
        guard.check_rows();
        entries = media_entries(zip, package, *app.media_store, guard);
    }
    const fs::path& root = app.media_store->root();
    require_free_space(root, entries);
    export_::StagedFiles staged(root);
    extract(src_file, entries, staged);
    staged.place();
    export_::write_package_rows(*app.pool, package);

    OJson out;
    out["media_files"] = entries.size();
    out["project_id"] = package.project.id;
    out["title"] = package.project.title;
    return out;
}

}  // namespace velmora
