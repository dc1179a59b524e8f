#include "media/video_still.h"

#include "core/app_error.h"
#include "core/sha256.h"
#include "db/ids.h"
#include "media/ffmpeg.h"

#include <filesystem>

namespace velmora::media {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kStillDir = "stills";

// Writes one frame at `seconds` into `part`; whether ffmpeg found one.
bool write_frame(const fs::path& source, const char* seconds, const fs::path& part) {
    const std::string fit = "scale=w=" + std::to_string(kStillMaxSide) + ":h=" + std::to_string(kStillMaxSide) +
                            ":force_original_aspect_ratio=decrease";
    const auto done =
        ffmpeg::run_to_end(ffmpeg::prepare(), {"-v", "error", "-y", "-ss", seconds, "-i", source.string(), "-frames:v",
                                               "1", "-vf", fit, "-q:v", "4", "-f", "mjpeg", part.string()});
    std::error_code ec;
    return done.exit_code == 0 && fs::file_size(part, ec) > 0 && !ec;
}

// The name the still of the file at `source` (stored as `relative`) has or will have; none
// when the file is not there.
std::optional<std::string> still_name(const fs::path& source, std::string_view relative) {
    std::error_code ec;
    const auto size = fs::file_size(source, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(source, ec).time_since_epoch().count();
    if (ec) return std::nullopt;
    return std::string(kStillDir) + "/" +
           sha256_hex(std::string(relative) + "\n" + std::to_string(size) + "\n" + std::to_string(time)) + ".jpg";
}
}  // namespace

std::optional<std::string> kept_still(const MediaStore& store, std::string_view relative) {
    const auto still = still_name(store.resolve_inside(relative), relative);
    std::error_code ec;
    return still && fs::exists(store.root() / *still, ec) ? still : std::nullopt;
}

std::optional<std::string> video_still(const MediaStore& store, std::string_view relative) {
    const fs::path source = store.resolve_inside(relative);
    const auto name = still_name(source, relative);
    if (!name) return std::nullopt;
    const std::string& still = *name;
    std::error_code ec;
    if (fs::exists(store.root() / still, ec)) return still;

    const fs::path dir = store.root() / kStillDir;
    fs::create_directories(dir, ec);
    if (ec) throw AppError::io("cannot create " + dir.string() + ": " + ec.message());
    // Two calls for one file may both get here: each writes its own temporary and the second
    // rename replaces the first with the same picture.
    const fs::path part = dir / (db::new_id() + ".jpg.part");
    // Just past the start (a seek to 0 of some files gives no picture), else the very start.
    if (!write_frame(source, "0.1", part) && !write_frame(source, "0", part)) {
        fs::remove(part, ec);
        return std::nullopt;
    }
    fs::rename(part, store.root() / still, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw AppError::io("cannot keep the still of " + std::string(relative) + ": " + ec.message());
    }
    return still;
}

bool is_still(const fs::path& media_root, const fs::path& file) {
    const std::string stem = file.stem().string();
    const bool named = file.extension() == ".jpg" && stem.size() == 64 &&
                       stem.find_first_not_of("0123456789abcdef") == std::string::npos;
    std::error_code ec;
    return named && fs::equivalent(file.parent_path(), media_root / kStillDir, ec);
}

}  // namespace velmora::media
