#pragma once
#include <filesystem>

namespace velmora {

// Moves a finished file to its destination. A regular file already there is swapped out in
// one step and then removed, so the name always holds one whole file, and the move costs the
// same as onto a free name (ext4 writes a file out at once when it is renamed over another).
// "E_IO" when the destination cannot be replaced (a directory, for one).
void replace_file(const std::filesystem::path& finished, const std::filesystem::path& dest);

}  // namespace velmora
