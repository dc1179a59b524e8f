#pragma once
#include "core/app_error.h"
#include "media/media_store.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the package and episode exporters share: their error conversion, the media paths
// they read, the target directory test and the names they give files.
namespace velmora::export_ {

// Any file, path, archive or download failure: "E_IO" with the failure's own text.
AppError io_err(const std::exception& e);

// The existing local file that a stored path names, through the media store's checked
// join; none for a remote URL (a stored path beginning with "http") or a missing file; a
// path that the join refuses is "E_IO".
std::optional<std::filesystem::path> existing_media_file(const MediaStore& store, std::string_view stored);

// Exporters write only into a directory that already exists (a link to one counts).
void require_export_dir(const std::string& dir);

// A path as result text: its bytes as UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// A letter and a number padded to at least two digits: E03, S01, C12.
std::string label(char letter, int64_t number);
// The name of a shot's clip: E01_S02_C10.
std::string clip_name(int64_t episode_no, int64_t scene_no, int64_t shot_no);

}  // namespace velmora::export_
