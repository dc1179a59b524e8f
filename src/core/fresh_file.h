#pragma once
#include <filesystem>
#include <string_view>

namespace velmora {

// Creates the file `name` (relative to the open folder `folder`, or AT_FDCWD) new, for writing:
// an existing name is never opened, so nothing is written through a link planted there. What
// stands at the name (such a link, or a temporary a killed process left) is removed first, itself
// and never what it leads to. "E_IO" naming `shown` and the reason when the name cannot be had (a
// directory holds it, or something keeps taking it). The descriptor is the caller's to close.
int create_fresh_at(int folder, const std::filesystem::path& name, unsigned mode, const std::filesystem::path& shown);

// Writes all of `bytes` to the open file; "E_IO" naming `shown` on failure.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& shown);

}  // namespace velmora
