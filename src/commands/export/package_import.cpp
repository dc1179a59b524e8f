#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/import_guard.h"
#include "commands/export/import_rows.h"
#include "commands/export/contained_file.h"
#include "commands/export/package_manifest.h"
#include "commands/export/zip_reader.h"
#include "core/text.h"
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {
using export_::ZipReader;

constexpr size_t kChunk = 1 << 20;
constexpr size_t kMaxWorkers = 4;

std::string manifest_of(const ZipReader& zip) {
    const auto index = zip.find("data.json");
    if (!index || !zip.entry(*index).readable) throw AppError::param("not a vmpkg file");
    if (zip.entry(*index).size > export_::kMaxManifestBytes) throw AppError::param("data.json is larger than 64 MiB");
    std::optional<ZipReader::Stream> stream;
    try {
        stream.emplace(zip.open(*index));
    } catch (const AppError&) {
        throw AppError::param("not a vmpkg file");
    }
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
};

// The media entries to write, every one checked before anything is written: an entry that
// cannot be read fails the import; names outside "media/", with "..", absolute or naming a
// directory are skipped; a link, a name outside the project's directory and the shared
// thumbnails, or a thumbnail of another project's take refuses the package.
std::vector<MediaEntry> media_entries(const ZipReader& zip, const export_::Package& package, const MediaStore& store,
                                      export_::ImportGuard& guard) {
    std::vector<MediaEntry> out;
    std::unordered_map<std::string, size_t> seen;
    const std::string project_dir = package.project.id + "/";
    for (uint64_t i = 0; i < zip.count(); ++i) {
        const auto entry = zip.entry(i);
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
        } catch (const AppError& e) {
            throw export_::io_err(e);
        }
        if (rest.starts_with("thumbs/")) guard.check_thumbnail(rest, entry.name);
        else if (!rest.starts_with(project_dir))
            throw AppError::param("package entry " + entry.name + " lies outside the project's media");
        // A name the archive repeats is written once, from its last entry, as writing them in turn would leave it.
        if (auto [at, fresh] = seen.try_emplace(rest, out.size()); !fresh) out[at->second].index = i;
        else out.push_back({i, rest});
    }
    return out;
}

void extract_one(const ZipReader& zip, const MediaEntry& e, const fs::path& root, std::vector<char>& buffer) {
    auto stream = zip.open(e.index);
    export_::ContainedFile out(root, e.relative);
    while (const size_t n = stream.read(buffer.data(), buffer.size())) out.write(std::string_view(buffer.data(), n));
    out.commit();
}

// Several entries are written at once, each worker reading through an archive handle of its
// own: checksumming what is read and copying it into the page cache is most of the time,
// and it divides across cores. The first failure stops the workers at their next entry.
void extract(const fs::path& src, const std::vector<MediaEntry>& entries, const fs::path& root) {
    const size_t workers = std::min<size_t>({kMaxWorkers, entries.size(), std::max(1u, std::thread::hardware_concurrency())});
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&] {
        try {
            const ZipReader zip(src);
            std::vector<char> buffer(kChunk);
            for (size_t i; !failed && (i = next++) < entries.size();) extract_one(zip, entries[i], root, buffer);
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
    const ZipReader zip(src_file);
    const export_::Package package = package_of(zip);

    std::vector<MediaEntry> entries;
    {
        auto conn = app.pool->acquire();
        export_::ImportGuard guard(*conn, package);
        guard.check_rows();
        entries = media_entries(zip, package, *app.media_store, guard);
    }
    extract(src_file, entries, app.media_store->root());
    export_::write_package_rows(*app.pool, package);

    OJson out;
    out["media_files"] = entries.size();
    out["project_id"] = package.project.id;
    out["title"] = package.project.title;
    return out;
}
