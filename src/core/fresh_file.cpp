#include "core/fresh_file.h"

#include "core/app_error.h"
#include "core/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {
// Each attempt removes what took the name since the last one; past these, someone keeps
// planting it and the write is refused.
constexpr int kAttempts = 3;
}  // namespace

int create_fresh_at(int folder, const std::filesystem::path& name, unsigned mode, const std::filesystem::path& shown) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) throw AppError::io(errno_text("cannot create", shown));
        // unlink removes a link itself; a directory refuses, and so does the write.
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            throw AppError::io(errno_text("cannot create", shown) + " (something else holds its name)");
    }
    throw AppError::io("cannot create " + shown.string() + ": its name is taken again each time it is freed");
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& shown) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot write", shown));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace velmora
