/*
 * Exchanges the names of the finished file and the old one, then deletes the old one, which by
 * then sits under the finished name. When no regular file is there, or the exchange fails, a plain
 * rename is used.
 */
#include "core/replace_file.h"

#include "core/app_error.h"
#include "core/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

void replace_file(const std::filesystem::path& finished, const std::filesystem::path& dest) {
    struct stat st {};
    // lstat() does not follow a link, so a link at the destination goes to the rename, which
    // replaces the link itself.
    const bool file_there = ::lstat(dest.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (file_there && ::renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, dest.c_str(), RENAME_EXCHANGE) == 0) {
        if (::unlink(finished.c_str()) == 0) return;
        const int failure = errno;
        // Something other than a file took the name meanwhile: put it back.
        ::renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, dest.c_str(), RENAME_EXCHANGE);
        errno = failure;
        throw AppError::io(errno_text("cannot replace", dest));
    }
    if (::rename(finished.c_str(), dest.c_str()) != 0) throw AppError::io(errno_text("cannot replace", dest));
}

}  // namespace velmora
