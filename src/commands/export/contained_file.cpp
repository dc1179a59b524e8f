#include "commands/export/contained_file.h"
#include "core/app_error.h"
#include "core/atomic_file.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace export_ {
namespace {
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The directory `name` inside `parent`, created when missing; a link there is refused.
int enter(int parent, const std::string& name, const fs::path& shown) {
    int fd = ::openat(parent, name.c_str(), kDirFlags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
            throw AppError::io(errno_text("cannot create", shown));
        fd = ::openat(parent, name.c_str(), kDirFlags);
    }
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        throw AppError::io(shown.string() + " is not a directory inside the media directory");
    if (fd < 0) throw AppError::io(errno_text("cannot open", shown));
    return fd;
}
}  // namespace

ContainedFile::ContainedFile(const fs::path& root, std::string_view relative) : shown_(root / std::string(relative)) {
    std::error_code ec;
    fs::create_directories(root, ec);
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw AppError::io(errno_text("cannot open", root));
    try {
        fs::path walked = root;
        size_t start = 0;
        for (size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', start)) {
            const std::string part(relative.substr(start, slash - start));
            walked /= part;
            const int next = enter(dir, part, walked);
            ::close(dir);
            dir = next;
            start = slash + 1;
        }
        const std::string name(relative.substr(start));
        const std::string part = name + ".part";
        fd_ = ::openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) throw AppError::io(errno_text("cannot create", shown_.string() + ".part"));
        name_ = name;
        part_ = part;
        dir_ = dir;
    } catch (...) {
        ::close(dir);
        throw;
    }
}

ContainedFile::~ContainedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlinkat(dir_, part_.c_str(), 0);
    ::close(dir_);
}

void ContainedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot write", shown_));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Not synced, like a plain copy: a package's files are large, and waiting for the disk
// would cost more than reading and writing them.
void ContainedFile::commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw AppError::io(errno_text("cannot write", shown_));
    // rename replaces whatever stands at the name, a link included, without following it.
    if (::renameat(dir_, part_.c_str(), dir_, name_.c_str()) != 0) throw AppError::io(errno_text("cannot replace", shown_));
    committed_ = true;
}

}  // namespace export_
