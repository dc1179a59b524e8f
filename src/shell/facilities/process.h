#pragma once
#include <filesystem>

namespace facilities {
// The running executable, resolved once at the first call (make it early: an update may
// move the old file away later). The installed application directory is its folder.
const std::filesystem::path& executable_path();
}
