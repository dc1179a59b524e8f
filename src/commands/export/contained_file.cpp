#include "commands/export/contained_file.h"

#include "commands/common/temp_files.h"
#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/fresh_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmora {

namespace fs = std::filesystem;

namespace export_ {
namespace {
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The directory `name` inside `parent`, created when missing and asked to; a link there is refused.
int enter(int parent, const std::string& name, const fs::path& shown, bool create) {
    int fd = ::openat(parent, name.c_str(), kDirFlags);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
            throw AppError::io(errno_text("cannot create", shown));
        fd = ::openat(parent, name.c_str(), kDirFlags);
    }
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        throw AppError::io(shown.string() + " is not a directory inside the media directory");
    if (fd < 0) throw AppError::io(errno_text("cannot open", shown));
    return fd;
}

// The real directory that holds `relative`, walked from the root without following links.
int open_parent(const fs::path& root, std::string_view relative, bool create) {
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw AppError::io(errno_text("cannot open", root));
    try {
        fs::path walked = root;
        size_t start = 0;
        for (size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', start)) {
            const std::string part(relative.substr(start, slash - start));
            walked /= part;
            const int next = enter(dir, part, walked, create);
            ::close(dir);
            dir = next;
            start = slash + 1;
        }
    } catch (...) {
        ::close(dir);
        throw;
    }
    return dir;
}

std::string leaf_of(std::string_view relative) {
    const size_t slash = relative.rfind('/');
    return std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
}
}  // namespace

StagedFiles::Writer::Writer(StagedFiles& set, std::string_view relative)
    : set_(set), relative_(relative), temp_(temp_file_name()), shown_(set.root_ / std::string(relative)) {
    std::error_code ec;
    fs::create_directories(set.root_, ec);
    dir_ = open_parent(set.root_, relative, true);
    try {
        fd_ = create_fresh_at(dir_, temp_, 0666, shown_);
    } catch (...) {
        ::close(dir_);
        throw;
    }
}

StagedFiles::Writer::~Writer() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlinkat(dir_, temp_.c_str(), 0);
    }
    ::close(dir_);
}

void StagedFiles::Writer::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AppError::io(errno_text("cannot write", shown_));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Not synced, like a plain copy: a package's files are large, and waiting for the disk
// would cost more than reading and writing them.
void StagedFiles::Writer::finish() {
    if (::close(std::exchange(fd_, -1)) != 0) {
        const std::string text = errno_text("cannot write", shown_);
        ::unlinkat(dir_, temp_.c_str(), 0);
        throw AppError::io(text);
    }
    std::lock_guard lock(set_.mutex_);
    set_.finished_.push_back({relative_, temp_});
}

void StagedFiles::place() {
    std::lock_guard lock(mutex_);
    for (; placed_ < finished_.size(); ++placed_) {
        const Finished& f = finished_[placed_];
        const int dir = open_parent(root_, f.relative, false);
        // rename replaces whatever stands at the name, a link included, without following it.
        const int rc = ::renameat(dir, f.temp.c_str(), dir, leaf_of(f.relative).c_str());
        const int err = errno;
        ::close(dir);
        if (rc != 0) {
            errno = err;
            throw AppError::io(errno_text("cannot replace", root_ / f.relative));
        }
    }
}

StagedFiles::~StagedFiles() {
    for (size_t i = placed_; i < finished_.size(); ++i) {
        try {
            const int dir = open_parent(root_, finished_[i].relative, false);
            ::unlinkat(dir, finished_[i].temp.c_str(), 0);
            ::close(dir);
        } catch (const AppError&) {
            // Its directory is gone or replaced: the next start removes what is left.
        }
    }
}

}  // namespace export_

}  // namespace velmora
