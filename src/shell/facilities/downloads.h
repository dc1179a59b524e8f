#pragma once
#include <filesystem>

namespace velmora::facilities {
// The user's Downloads directory: XDG_DOWNLOAD_DIR of the XDG user directories, else
// ~/Downloads.
std::filesystem::path downloads_dir();
}  // namespace velmora::facilities
