#include "commands/export/output_file.h"

#include "commands/common/temp_files.h"
#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/fresh_file.h"
#include "core/path_guard.h"
#include "core/replace_file.h"
#include "core/runtime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace export_ {
namespace {
// The cached pages of the file being replaced are given back this much at a time: a multiple
// of the largest page the kernel caches a file in.
constexpr uint64_t kReleaseStep = uint64_t{4} << 20;

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The regular file at dest that the new one will replace, held open; none when there is
// none or it cannot be read.
int hold_earlier_file(const fs::path& dest, uint64_t& size) {
    const int fd = ::open(dest.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// Closing the last descriptor of a removed file frees its pages and blocks, which takes
// about a second for a large one: that happens here, after the command has answered.
void close_in_background(int fd) {
    try {
        Runtime::shared().spawn([fd] { ::close(fd); });
    } catch (const std::system_error&) { ::close(fd); }
}
}  // namespace

OutputFile::OutputFile(fs::path dest) : dest_(std::move(dest)) {
    path_guard::check_destination(dest_.native());
    // A name of its own in the destination's directory, so a long file name cannot overflow
    // and two exports to the same name never share a temporary file.
    remove_stale_temp_files(dest_.parent_path());
    temp_ = dest_.parent_path() / temp_file_name();
    record_.emplace(temp_);
    fd_ = create_fresh_at(AT_FDCWD, temp_, 0666, dest_);
    earlier_fd_ = hold_earlier_file(dest_, earlier_size_);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (earlier_fd_ >= 0) ::close(earlier_fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void OutputFile::release_earlier(uint64_t end) {
    if (earlier_fd_ < 0 || end <= earlier_released_ || earlier_released_ >= earlier_size_) return;
    // Whole, aligned steps: the kernel keeps a cached page (or larger folio) that the range
    // only partly covers.
    const uint64_t upto = (end + kReleaseStep - 1) / kReleaseStep * kReleaseStep;
    ::posix_fadvise(earlier_fd_, static_cast<off_t>(earlier_released_), static_cast<off_t>(upto - earlier_released_),
                    POSIX_FADV_DONTNEED);
    earlier_released_ = upto;
}

void OutputFile::write(std::string_view bytes) {
    release_earlier(appended_ + bytes.size());
    appended_ += bytes.size();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot write", dest_));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void OutputFile::write_at(uint64_t offset, std::string_view bytes) {
    release_earlier(offset + bytes.size());
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot write", dest_));
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
}

void OutputFile::copy_from(int in, const fs::path& source) {
    for (bool first = true;; first = false) {
        release_earlier(appended_ + kReleaseStep);
        const ssize_t n = ::copy_file_range(in, nullptr, fd_, nullptr, kReleaseStep, 0);
        if (n > 0) {
            appended_ += static_cast<uint64_t>(n);
            continue;
        }
        if (n == 0) return;
        if (errno == EINTR) continue;
        // Not between these two files (another file system, a special file): copy by hand.
        if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
        throw AppError::io(errno_text("cannot copy", source));
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot read", source));
        if (n == 0) return;
        write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
}

void OutputFile::commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw AppError::io(errno_text("cannot write", dest_));
    replace_file(temp_, dest_);
    committed_ = true;
    // The swap removed the earlier file's name; it is freed once this descriptor closes.
    if (earlier_fd_ >= 0) close_in_background(std::exchange(earlier_fd_, -1));
}

void write_output(const fs::path& dest, std::string_view bytes) {
    OutputFile out(dest);
    out.write(bytes);
    out.commit();
}

void copy_file_to(const fs::path& source, const fs::path& dest) {
    Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) throw AppError::io(errno_text("cannot open", source));
    OutputFile out(dest);
    out.copy_from(in.fd, source);
    out.commit();
}

}  // namespace export_

}  // namespace velmora
