/*
 * Streams bytes into a randomly named hidden file and removes it on destruction unless
 * mark_published was called first. write needs the descriptor opened by the constructor, so
 * finish, which gives it up, comes after the last write.
 */
#include "partial_file.h"

#include "random_ids.h"
#include "tool_failure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mcp {
namespace {

constexpr size_t kHeadBytes = 16;

ToolFailure io_error(const std::string& what, const std::filesystem::path& p) {
    return ToolFailure("E_IO", what + " " + p.string() + ": " + std::strerror(errno));
}

}  // namespace

PartialFile::PartialFile(const std::filesystem::path& dir) : path_(dir / ("." + random_hex_id() + ".part")) {
    // O_EXCL makes an existing file of that name an error instead of overwriting it.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) throw io_error("cannot create", path_);
}

PartialFile::~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!published_) ::unlink(path_.c_str());
}

void PartialFile::write(std::string_view bytes) {
    // Fills up across calls: after a first write of 10 bytes, the next adds at most 6.
    if (head_.size() < kHeadBytes) head_.append(bytes.substr(0, kHeadBytes - head_.size()));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw io_error("cannot write", path_);
        // The system may take fewer bytes than offered; the rest goes out on the next round.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void PartialFile::finish() {
    if (::fsync(fd_) != 0) throw io_error("cannot flush", path_);
    // Cleared before closing, so that the destructor does not close the same number again when
    // close reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw io_error("cannot close", path_);
}

}  // namespace mcp
