#pragma once
#include "media/media_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::media {

// The longest side of a still: sharp enough for a timeline block a few hundred pixels wide.
constexpr int kStillMaxSide = 256;

// A still of the stored video at `relative` (a path inside the media directory): a JPEG of its
// frame just past the start, fit in kStillMaxSide × kStillMaxSide, kept as "stills/<digest>.jpg"
// of the file's path, size and time, so that it is made once per file and a replaced file gets
// its own. None when ffmpeg finds no frame in it (a sound file, a missing file). "E_PATH" for a
// path outside the media directory; "E_FFMPEG" when ffmpeg is not there.
std::optional<std::string> video_still(const MediaStore& store, std::string_view relative);

// The still of `relative` when it has already been made; none otherwise. Never runs ffmpeg,
// so it costs a few file lookups. "E_PATH" as for video_still.
std::optional<std::string> kept_still(const MediaStore& store, std::string_view relative);

// Whether `file` (a path resolved inside `media_root`) is such a still. Its name changes with
// what it shows, so a client may keep it as long as it likes.
bool is_still(const std::filesystem::path& media_root, const std::filesystem::path& file);

}  // namespace velmora::media
