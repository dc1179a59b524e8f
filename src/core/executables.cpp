/*
 * Locates programs by asking the kernel where the running binary lives, then trying its folder
 * before each directory of PATH.
 */
#include "core/executables.h"

#include <cstdlib>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace executables {
const fs::path& program_path() {
    // A failed read throws and leaves the static unset, so the next call tries again.
    static const fs::path path = fs::read_symlink("/proc/self/exe");
    return path;
}

std::optional<fs::path> find(const std::string& name) {
    std::error_code ec;
    const fs::path beside = program_path().parent_path() / name;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, ec)) return candidate;
        }
        // `end` is clamped to the size, so after the last entry `start` is size + 1 and the loop
        // stops.
        start = end + 1;
    }
    return std::nullopt;
}
}  // namespace executables

}  // namespace velmora
