/*
 * Walks the tree, directories included, and sorts the relative paths, because directory iteration
 * comes in no specified order.
 */
#include "support/dir_entries.h"

#include <algorithm>

namespace velmora {

std::vector<std::string> entries_below(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        out.push_back(e.path().lexically_relative(dir).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace velmora
