#include "core/atomic_file.h"

#include "core/app_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

std::string errno_text(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

AtomicFile::AtomicFile(std::filesystem::path target, unsigned mode)
    : target_(std::move(target)), part_(target_.string() + ".part") {
    fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd_ < 0) throw AppError::io(errno_text("cannot create", part_));
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
}

void AtomicFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AppError::io(errno_text("cannot write", part_));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void AtomicFile::commit() {
    if (::fsync(fd_) != 0) throw AppError::io(errno_text("cannot sync", part_));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw AppError::io(errno_text("cannot close", part_));
    if (::rename(part_.c_str(), target_.c_str()) != 0) throw AppError::io(errno_text("cannot rename", part_));
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(part_.c_str());
}

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode) {
    AtomicFile file(target, mode);
    try {
        file.write(bytes);
        file.commit();
    } catch (...) {
        file.discard();
        throw;
    }
}

}  // namespace velmora
