#include "shell/facilities/process.h"

namespace facilities {
const std::filesystem::path& executable_path() {
    static const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe");
    return path;
}
}  // namespace facilities
