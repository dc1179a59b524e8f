#pragma once
#include "records.h"

#include <filesystem>

namespace devcloud {

// Missing file: an empty state. A file that cannot be parsed stops the start-up (thrown) rather
// than silently starting empty over a user's data.
State load_state(const std::filesystem::path& file);

// Whole-file replacement: temporary file, fsync, rename, fsync of the directory.
void save_state(const std::filesystem::path& file, const State& state);

}  // namespace devcloud
