#include "core/file_bytes.h"

#include "core/app_error.h"
#include "core/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

std::string read_whole_file(const std::filesystem::path& path, uintmax_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw AppError::io(errno_text("cannot open", path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot read", path));
        if (n == 0) return out;
        if (out.size() + static_cast<uintmax_t>(n) > limit)
            throw AppError::param("file is larger than " + std::to_string(limit) + " bytes: " + path.string());
        out.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace velmora
