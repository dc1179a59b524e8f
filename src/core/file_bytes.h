#pragma once
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

namespace velmora {

// The whole content of a file; "E_IO" with the system's message when it cannot be read,
// "E_PARAM" when it holds more than `limit` bytes (a file still growing as it is read).
std::string read_whole_file(const std::filesystem::path& path, uintmax_t limit = std::numeric_limits<uintmax_t>::max());
// The same of the regular file `name` in the open folder `folder`, never through a link;
// `shown` names it in errors.
std::string read_whole_file_at(int folder, const std::string& name, const std::filesystem::path& shown,
                               uintmax_t limit);

}  // namespace velmora
