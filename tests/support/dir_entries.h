#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

// Every entry below dir by its "/"-separated relative path, sorted.
std::vector<std::string> entries_below(const std::filesystem::path& dir);

}  // namespace velmora
