/*
 * Helpers for the exporters: errors become "E_IO", stored paths become existing local files, and
 * clips get padded names.
 */
#include "commands/export/export_support.h"

#include "cloud/utf8_lossy.h"

#include <cinttypes>
#include <cstdio>

namespace velmora {

namespace fs = std::filesystem;

namespace export_ {

AppError io_err(const std::exception& e) {
    // An AppError keeps its detail but gives up its own code for "E_IO".
    if (auto* app = dynamic_cast<const AppError*>(&e)) return AppError::io(app->detail());
    return AppError::io(e.what());
}

std::optional<fs::path> existing_media_file(const MediaStore& store, std::string_view stored) {
    if (stored.starts_with("http")) return std::nullopt;
    fs::path path;
    try {
        path = store.resolve(stored);
    } catch (const AppError& e) { throw io_err(e); }
    std::error_code ec;
    // With an error code passed in, a lookup that fails reads as a missing file instead of
    // throwing.
    if (!fs::exists(path, ec)) return std::nullopt;
    return path;
}

void require_export_dir(const std::string& dir) {
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) throw AppError::param("export dir does not exist");
}

std::string path_text(const fs::path& path) { return cloud::lossy_utf8(path.native()); }

std::string label(char letter, int64_t number) {
    // A letter, the at most 20 characters of an int64_t and the terminator fit in 32 bytes; 120
    // stays E120.
    char text[32];
    std::snprintf(text, sizeof text, "%c%02" PRId64, letter, number);
    return text;
}

std::string clip_name(int64_t episode_no, int64_t scene_no, int64_t shot_no) {
    return label('E', episode_no) + "_" + label('S', scene_no) + "_" + label('C', shot_no);
}

}  // namespace export_

}  // namespace velmora
