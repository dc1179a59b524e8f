#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/package_manifest.h"
#include "commands/export/zip_writer.h"
#include "core/path_guard.h"
#include "core/private_temp_dir.h"
#include "core/text.h"

#include <array>
#include <unordered_set>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// Every file below dir, depth first in the order the directory lists them; a directory that
// cannot be listed adds nothing.
void walk_files(const fs::path& dir, std::vector<fs::path>& list) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        const auto status = it->symlink_status(type_ec);
        if (type_ec) continue;
        // Links are not followed, so the walk ends on any tree and never leaves the directory;
        // only regular files are read (a pipe would block the export).
        if (fs::is_directory(status)) walk_files(it->path(), list);
        else if (fs::is_regular_file(status) && it->path().extension() != ".part") list.push_back(it->path());
    }
}

// A manifest up to this size is deflated. A larger one, long scripts mostly, is stored: deflating
// costs about half a second for every 12 MiB of varied text and saves only a part of it, while
// the reader reads a stored entry at the speed of the disk.
constexpr uintmax_t kDeflatedManifestBytes = uintmax_t{16} << 20;

// Video, audio and image formats that are compressed already: deflate would only cost time.
bool already_compressed(const fs::path& file) {
    static constexpr std::array<std::string_view, 17> kExtensions = {".mp4",  ".mov", ".m4v",  ".webm", ".mkv",  ".mp3",
                                                                     ".m4a",  ".aac", ".ogg",  ".opus", ".flac", ".jpg",
                                                                     ".jpeg", ".png", ".webp", ".gif",  ".avif"};
    const std::string ext = text::to_lower_ascii(file.extension().string());
    for (auto known : kExtensions)
        if (ext == known) return true;
    return false;
}

// The project's files, then the thumbnails of its takes that exist.
std::vector<fs::path> media_list(const MediaStore& store, const std::vector<std::string>& thumb_paths,
                                 const std::string& project_id) {
    std::vector<fs::path> list;
    try {
        walk_files(store.resolve(project_id), list);
    } catch (const AppError& e) { throw export_::io_err(e); }
    for (const auto& thumb_path : thumb_paths) {
        std::optional<fs::path> thumb;
        try {
            thumb = export_::existing_media_file(store, thumb_path);
        } catch (const AppError&) {
            // Absolute, or climbing out with "..": no entry name below "media/" can carry it.
            throw AppError::io("prefix not found");
        }
        if (thumb) list.push_back(std::move(*thumb));
    }
    return list;
}
}  // namespace

OJson project_export_package(AppState& app, const std::string& project_id, const std::string& dest_file) {
    // Checked before the project is read: the archive's writer reports any failure as "E_IO".
    path_guard::check_destination(dest_file);
    // The manifest waits in a file of its own until the archive is written: a project of any
    // size is never held whole in memory.
    const PrivateTempDir work(kPackageDirPrefix);
    const export_::ProjectManifest manifest =
        export_::write_project_manifest(*app.pool, project_id, work.path() / "data.json");
    const auto media = media_list(*app.media_store, manifest.thumb_paths, project_id);

    export_::ZipWriter zip(dest_file);
    zip.add_file("data.json", manifest.file, fs::file_size(manifest.file) <= kDeflatedManifestBytes);
    // A file named twice (a thumbnail shared by two takes, or one inside the project's
    // directory) is written once.
    std::unordered_set<std::string> names;
    const fs::path& root = app.media_store->root();
    for (const auto& file : media) {
        const std::string name = "media/" + export_::path_text(file.lexically_relative(root).generic_string());
        if (names.insert(name).second) zip.add_file(name, file, !already_compressed(file));
    }
    zip.finish();

    OJson out;
    out["media_files"] = names.size();
    out["path"] = dest_file;
    return out;
}

}  // namespace velmora
