/*
 * Creates a uniquely named directory on construction and deletes its whole tree on destruction.
 */
#include "commands/edit/private_temp_dir.h"
#include <cstdlib>
#include <vector>
#include "core/app_error.h"
#include "core/atomic_file.h"

namespace edit {
PrivateTempDir::PrivateTempDir(const std::string& prefix) {
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    const std::string pattern = (ec ? std::filesystem::path("/tmp") : base) / (prefix + "XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X's in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw AppError::io(errno_text("cannot create", pattern));
    path_ = name.data();
}

PrivateTempDir::~PrivateTempDir() {
    // A moved-from object has an empty path and owns nothing.
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
}  // namespace edit
