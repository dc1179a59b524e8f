/*
 * Holds one directory descriptor and reaches the entries in it relative to that, so the path
 * serves only for the first opening and for messages. A folder that cannot be opened does not make
 * the constructor throw: it leaves the descriptor at -1 and keeps a reason. files() and remove()
 * then do nothing, while write() and create() raise that reason through held_fd().
 */
#include "core/own_folder.h"

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "core/fresh_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

OwnFolder::OwnFolder(fs::path path) : path_(std::move(path)) {
    // A bare name such as "renders" has an empty parent, which open() would refuse, so "." stands
    // in for it.
    const fs::path parent = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
    const std::string name = path_.filename().native();
    const int up = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (up < 0) {
        refusal_ = parent.string() + " cannot be opened: " + std::strerror(errno);
        return;
    }
    // EEXIST is no failure here: whatever already holds the name is judged by the openat() that
    // follows, where O_NOFOLLOW and O_DIRECTORY turn away a link or a plain file.
    if (::mkdirat(up, name.c_str(), 0777) != 0 && errno != EEXIST)
        refusal_ = std::string("it cannot be made: ") + std::strerror(errno);
    else if (fd_ = ::openat(up, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); fd_ < 0)
        refusal_ = errno == ELOOP || errno == ENOTDIR ? "it is a link or not a folder"
                                                      : std::string("it cannot be opened: ") + std::strerror(errno);
    ::close(up);
}

OwnFolder::~OwnFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> OwnFolder::files() const {
    std::vector<std::string> out;
    if (fd_ < 0) return out;
    // The listing takes an opening of its own: reading it moves its position.
    const int listed = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the stream owns the descriptor and closedir() closes it; only when fdopendir()
    // fails must it be closed by hand.
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return out;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        // Judged without following links, so a link to a file is left out, as are "." and "..",
        // and an entry that vanished since it was listed.
        if (::fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            out.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return out;
}

std::string OwnFolder::read(const std::string& name, uintmax_t limit) const {
    return read_whole_file_at(fd_, name, path_ / name, limit);
}

int OwnFolder::held_fd() const {
    if (fd_ < 0) throw AppError::io(path_.string() + " is not a folder of the program's own: " + refusal_);
    return fd_;
}

void OwnFolder::write(const std::string& name, std::string_view text) const {
    write_file_atomically_at(held_fd(), name, path_ / name, text, 0600);
}

void OwnFolder::create(const std::string& name, std::string_view text) const {
    const int fd = create_fresh_at(held_fd(), name, 0600, path_ / name);
    // A failed write takes the half-written file away again, so that the name does not keep a
    // cut-off record; the first error is the one passed on.
    try {
        write_all(fd, text, path_ / name);
    } catch (...) {
        ::close(fd);
        ::unlinkat(fd_, name.c_str(), 0);
        throw;
    }
    // close() can be the first call to report that written data did not reach the file, so its
    // result counts as part of the write.
    if (::close(fd) != 0) throw AppError::io(errno_text("cannot write", path_ / name));
}

void OwnFolder::remove(const std::string& name) const {
    if (fd_ >= 0) remove_regular_file_at(fd_, name);
}

std::string remove_regular_file_at(int folder, const std::string& name) {
    struct stat st {};
    // A name that is already gone counts as success, since the caller wanted it absent.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "" : std::string("it cannot be examined: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (::unlinkat(folder, name.c_str(), 0) != 0) return std::string("it cannot be removed: ") + std::strerror(errno);
    return "";
}

}  // namespace velmora
