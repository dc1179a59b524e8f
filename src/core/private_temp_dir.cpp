/*
 * Makes randomly named temporary directories, each under a shared flock while its object lives,
 * and sweeps up abandoned ones. The sweep asks for an exclusive lock without waiting: a live
 * owner's shared lock makes that fail, whereas the kernel drops a dead process's lock along with
 * its descriptors.
 */
#include "core/private_temp_dir.h"

#include "core/app_error.h"
#include "core/atomic_file.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace {
constexpr auto kSettled = std::chrono::minutes(1);
constexpr size_t kRandomPart = 6;  // mkdtemp's XXXXXX

fs::path temp_base() {
    std::error_code ec;
    const auto base = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : base;
}

// The length must fit exactly as well as the prefix: "vm_up_" and six random characters make 12,
// so "vm_up_notes" with 11 is left alone.
bool is_ours(const std::string& name) {
    for (const std::string prefix :
         {kSubtitleDirPrefix, kAsrDirPrefix, kUploadDirPrefix, kRenderDirPrefix, kPackageDirPrefix})
        if (name.size() == prefix.size() + kRandomPart && name.starts_with(prefix)) return true;
    return false;
}

// A directory of ours that no process holds: removed.
void remove_if_stale(const fs::path& dir, fs::file_time_type now) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    std::error_code ec;
    const bool settled =
        ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && now - fs::last_write_time(dir, ec) > kSettled;
    // The lock comes last and is held through the removal; closing the descriptor afterwards
    // releases it.
    if (settled && !ec && ::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(dir, ec);
    ::close(fd);
}
}  // namespace

PrivateTempDir::PrivateTempDir(const std::string& prefix) {
    const std::string pattern = temp_base() / (prefix + "XXXXXX");
    // mkdtemp() writes the chosen name over the X's, so it needs a writable copy that ends in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw AppError::io(errno_text("cannot create", pattern));
    path_ = name.data();
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_SH);
}

PrivateTempDir::~PrivateTempDir() {
    // A moved-from object has an empty path and owns nothing to remove.
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (lock_ >= 0) ::close(lock_);
}

void remove_stale_temp_dirs() {
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(temp_base(), ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from the loop's own error code, so that trouble with one entry does not end
        // the sweep.
        std::error_code ignored;
        if (is_ours(it->path().filename().string()) && it->is_directory(ignored) && !it->is_symlink(ignored))
            remove_if_stale(it->path(), now);
    }
}
}  // namespace velmora
