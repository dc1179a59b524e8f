#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::executables {
// The running executable, resolved once at the first call (make it early: an update may
// move the old file away later). The installed application directory is its folder.
const std::filesystem::path& program_path();

// An executable shipped with the application: beside the running `velmora` first, then on PATH.
std::optional<std::filesystem::path> find(const std::string& name);
}  // namespace velmora::executables
