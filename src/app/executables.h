#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace executables {
// An executable shipped with the application: beside the running `velmora` first, then on PATH.
std::optional<std::filesystem::path> find(const std::string& name);
}  // namespace executables
