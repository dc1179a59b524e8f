#include "core/path_guard.h"

#include "core/app_error.h"

#include <mutex>
#include <sys/stat.h>

namespace velmora {

namespace fs = std::filesystem;

namespace path_guard {
namespace {
std::mutex guard_lock;
fs::path protected_dir;

fs::path data_dir() {
    std::lock_guard guard(guard_lock);
    return protected_dir;
}

bool is_within(const fs::path& path, const fs::path& dir) {
    if (dir.empty()) return false;
    auto p = path.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
        if (d->empty()) continue;  // the trailing "" of a path that ends in a separator
        if (p == path.end() || *p != *d) return false;
    }
    return true;
}

// The path with its directory's links resolved; the last component stays as named.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(path.parent_path(), ec);
    return ec ? path : parent / path.filename();
}

// A path as the caller gave it: absolute and free of NUL characters (which would cut the
// name short at the system call).
fs::path plain_absolute(std::string_view path, const char* role) {
    if (path.find('\0') != std::string_view::npos)
        throw AppError::param(std::string(role) + " path contains a NUL character");
    fs::path p(path);
    if (!p.is_absolute()) throw AppError::param(std::string(role) + " path must be absolute: " + std::string(path));
    return p.lexically_normal();
}
}  // namespace

void protect_data_dir(const fs::path& dir) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(dir, ec);
    std::lock_guard guard(guard_lock);
    protected_dir = ec ? dir.lexically_normal() : canonical;
}

void check_destination(std::string_view path) {
    const fs::path p = plain_absolute(path, "destination");
    if (is_within(resolved(p), data_dir()))
        throw AppError::param("destination is inside the application's data directory: " + p.string());
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw AppError::param("destination exists and is not a regular file: " + p.string());
}

fs::path check_source(std::string_view path) {
    const fs::path p = plain_absolute(path, "source");
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return p;  // the reader reports what is missing
    if (!S_ISREG(st.st_mode)) throw AppError::param("source is not a regular file: " + p.string());
    std::error_code ec;
    const fs::path real = fs::canonical(p, ec);
    const fs::path dir = data_dir();
    if (!ec && is_within(real, dir) && !is_within(real, dir / "media"))
        throw AppError::param("source is inside the application's data directory: " + p.string());
    return p;
}

}  // namespace path_guard

}  // namespace velmora
