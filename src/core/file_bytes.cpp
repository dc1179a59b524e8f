/*
 * Reads whole files into memory, by path or by name within an open folder. Both entry points open
 * the file and hand the descriptor to read_all, which owns it from then on. The limit is applied
 * to the bytes as they arrive, not to a size asked beforehand.
 */
#include "core/file_bytes.h"

#include "core/app_error.h"
#include "core/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
// Reads the open file to its end and closes it.
std::string read_all(int fd, const std::filesystem::path& shown, uintmax_t limit) {
    // Closes the descriptor on every way out, the throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot read", shown));
        if (n == 0) return out;
        // Tested before the append: with a limit of 10 and 8 bytes held, 3 more throw, while 2
        // more still fit.
        if (out.size() + static_cast<uintmax_t>(n) > limit)
            throw AppError::param("file is larger than " + std::to_string(limit) + " bytes: " + shown.string());
        out.append(buffer, static_cast<size_t>(n));
    }
}
}  // namespace

std::string read_whole_file(const std::filesystem::path& path, uintmax_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw AppError::io(errno_text("cannot open", path));
    return read_all(fd, path, limit);
}

std::string read_whole_file_at(int folder, const std::string& name, const std::filesystem::path& shown,
                               uintmax_t limit) {
    // Not blocked by a pipe planted under the name: anything but a regular file is refused.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw AppError::io(errno_text("cannot open", shown));
    struct stat st {};
    // Asks the open descriptor, not the name, so the file checked is the one read even if the name
    // is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw AppError::io(shown.string() + " is not a regular file");
    }
    return read_all(fd, shown, limit);
}

}  // namespace velmora
