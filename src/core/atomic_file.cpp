/*
 * Replaces a file in one step by filling a ".part" neighbour and renaming it over the target. The
 * calls go write, set_mode, commit, with discard when one of them fails; write_whole runs that
 * sequence for both free functions. The temporary is created and renamed relative to one open
 * folder descriptor, which the object closes only if it opened it itself.
 */
#include "core/atomic_file.h"

#include "core/app_error.h"
#include "core/fresh_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr std::string_view kPartSuffix = ".part";

void write_whole(AtomicFile& file, std::string_view bytes, unsigned mode) {
    try {
        file.write(bytes);
        file.set_mode(mode);
        file.commit();
    } catch (...) {
        file.discard();
        throw;
    }
}
}  // namespace

// Reads errno, so it has to be called straight after the failed call, before another one can
// overwrite it.
std::string errno_text(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

AtomicFile::AtomicFile(const std::filesystem::path& target, unsigned mode)
    : own_folder_(true), name_(target.filename().native()), shown_(target) {
    // A bare file name has an empty parent, which open would refuse, so the current directory is
    // used.
    const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
    // The folder is opened once, so the temporary and the rename stay in the same one.
    folder_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) throw AppError::io(errno_text("cannot open", parent));
    try {
        // The destructor does not run for an object whose constructor throws, so the folder has to
        // be closed here.
        open(mode);
    } catch (...) {
        ::close(folder_);
        throw;
    }
}

// own_folder_ keeps its default of false, so the destructor leaves the caller's descriptor open.
AtomicFile::AtomicFile(int folder, std::string name, std::filesystem::path shown, unsigned mode)
    : folder_(folder), name_(std::move(name)), shown_(std::move(shown)) {
    open(mode);
}

void AtomicFile::open(unsigned mode) {
    // For "state.json" this is "state.json.part": part_ is relative to the folder and goes to the
    // system calls, part_shown_ appears in error texts.
    part_ = name_ + std::string(kPartSuffix);
    part_shown_ = shown_.string() + std::string(kPartSuffix);
    fd_ = create_fresh_at(folder_, part_, mode, part_shown_);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (own_folder_) ::close(folder_);
}

void AtomicFile::write(std::string_view bytes) { write_all(fd_, bytes, part_shown_); }

void AtomicFile::set_mode(unsigned mode) {
    if (::fchmod(fd_, mode) != 0) throw AppError::io(errno_text("cannot set the mode of", part_shown_));
}

void AtomicFile::commit() {
    // The sync must come before the rename; otherwise a crash could leave the final name on a file
    // whose data never reached the disk.
    if (::fsync(fd_) != 0) throw AppError::io(errno_text("cannot sync", part_shown_));
    const int fd = fd_;
    // Cleared before the close, so that neither discard() nor the destructor closes the same
    // number again if close reports an error; by then it could belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) throw AppError::io(errno_text("cannot close", part_shown_));
    // Both names are resolved in the same folder, and the rename swaps the target in one step. If
    // it fails the ".part" file is still there for discard() to remove.
    if (::renameat(folder_, part_.c_str(), folder_, name_.c_str()) != 0)
        throw AppError::io(errno_text("cannot rename", part_shown_));
}

// Works before or after the descriptor is closed. The result of the unlink is ignored, so a failed
// removal does not replace the error that led here.
void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlinkat(folder_, part_.c_str(), 0);
}

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode) {
    AtomicFile file(target, mode);
    // The mode is given again because the one used at creation is cut by the process's mask.
    write_whole(file, bytes, mode);
}

void write_file_atomically_at(int folder, const std::string& name, const std::filesystem::path& shown,
                              std::string_view bytes, unsigned mode) {
    AtomicFile file(folder, name, shown, mode);
    write_whole(file, bytes, mode);
}

}  // namespace velmora
