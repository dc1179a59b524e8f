/*
 * Keeps files under one root directory and names them by paths relative to it. Callers' relative
 * paths go through resolve, directly or by way of prepare_dir, before they are joined to the root.
 * Writers then take a fresh id as the file name and return the relative path, with a digest where
 * the store wrote the bytes itself. remove_unfinished clears leftover temporaries and must run
 * before any writer starts, since it cannot tell a live one from an abandoned one.
 */
#include "media/media_store.h"

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/sha256.h"
#include "core/text.h"
#include "db/ids.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace media {
std::string hex(std::string_view bytes) { return to_hex(bytes); }
}  // namespace media

fs::path MediaStore::resolve(std::string_view relative) const {
    if (relative.empty()) throw AppError("E_PATH", "empty media path");
    if (relative.front() == '/' || relative.find('\\') != std::string_view::npos)
        throw AppError("E_PATH", "media path must be relative: " + std::string(relative));
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "thumbs/" (size 7) the second pass
    // starts at 7, finds an empty part and refuses the path. For "a/b" start goes 0, 2, 4 and the
    // loop ends.
    while (start <= relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const auto part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            throw AppError("E_PATH", "bad media path: " + std::string(relative));
        start = end + 1;
    }
    return root_ / fs::path(std::string(relative));
}

fs::path MediaStore::resolve_inside(std::string_view relative) const {
    fs::path file = resolve(relative);
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec) return file;  // missing: the reader reports it
    // The root is resolved too, because it may itself be reached through a link and would then
    // never match the resolved file.
    const fs::path root = fs::canonical(root_, ec);
    // Compares whole components, not characters: with root /m/media, the file /m/media2/x differs
    // at "media2" and is refused, though the root's text is a prefix of it. A path that resolves
    // to the root itself is refused as well.
    const auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (ec || r != root.end() || f == real.end())
        throw AppError("E_PATH", "media path leads out of the media directory: " + std::string(relative));
    return file;
}

namespace {
// The names of the temporaries written here: "<id>.<ext>.part" by this store and downloads,
// ".velmora-<id>.part" by a package import. A user's file that merely ends in ".part" (a clip
// placed on the timeline) is none of them.
bool is_own_temporary(std::string_view name) {
    constexpr std::string_view kSuffix = ".part", kImportPrefix = ".velmora-";
    if (!name.ends_with(kSuffix)) return false;
    name.remove_suffix(kSuffix.size());
    if (name.starts_with(kImportPrefix)) return db::looks_like_id(name.substr(kImportPrefix.size()));
    // Both an id before the first dot and an extension after it are needed: "<id>.mp4.part"
    // matches, while "clip.part" and "<id>.part" do not.
    const size_t dot = name.find('.');
    return dot != std::string_view::npos && dot + 1 < name.size() && db::looks_like_id(name.substr(0, dot));
}
}  // namespace

void MediaStore::remove_unfinished() const {
    std::error_code ec;
    // Links are not followed, so only files of this directory are removed.
    for (fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // symlink_status looks at the entry itself, so a link with a matching name is left alone.
        // A file that cannot be removed is skipped and the walk goes on.
        if (is_own_temporary(it->path().filename().native()) && fs::is_regular_file(it->symlink_status(ignored)))
            fs::remove(it->path(), ignored);
    }
}

// Creates missing parent directories too; one that already exists is not an error.
fs::path MediaStore::prepare_dir(std::string_view subdir) const {
    const fs::path dir = resolve(subdir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw AppError::io("cannot create " + dir.string() + ": " + ec.message());
    return dir;
}

// ext is given without its dot. The path is returned only after commit, so a caller never gets the
// name of a file whose writing failed.
StoredFile MediaStore::save_bytes(std::string_view subdir, std::string_view ext, std::string_view bytes) const {
    const fs::path dir = prepare_dir(subdir);
    const std::string name = db::new_id() + "." + std::string(ext);
    AtomicFile file(dir / name);
    file.write(bytes);
    file.commit();
    return {std::string(subdir) + "/" + name, sha256_hex(bytes)};
}

// Creates the directory but not the file; the caller must write to the absolute path.
MediaStore::Target MediaStore::allocate(std::string_view subdir, std::string_view ext) const {
    const fs::path dir = prepare_dir(subdir);
    const std::string name = db::new_id() + "." + std::string(ext);
    return {std::string(subdir) + "/" + name, dir / name};
}

StoredFile MediaStore::import_file(std::string_view subdir, const fs::path& source) const {
    std::string ext = text::to_lower_ascii(source.extension().string());
    // The size test drops a bare dot: "Clip.MP4" gives "mp4", while "clip." and "clip" both give
    // "bin", as does an extension that is not valid UTF-8.
    ext = ext.size() > 1 && text::is_valid_utf8(ext) ? ext.substr(1) : "bin";

    // Opened before the directory is prepared, so a source that cannot be opened leaves nothing
    // behind in the store.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw AppError::io(errno_text("cannot open", source));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};

    const fs::path dir = prepare_dir(subdir);
    const std::string name = db::new_id() + "." + ext;
    AtomicFile file(dir / name);
    Sha256 digest;
    std::vector<char> buffer(1 << 20);
    try {
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw AppError::io(errno_text("cannot read", source));
            if (n == 0) break;
            const std::string_view chunk(buffer.data(), static_cast<size_t>(n));
            file.write(chunk);
            // The digest takes the same chunks that are written, so it describes the copy even if
            // the source changes meanwhile, and large files need only the 1 MiB buffer.
            digest.update(chunk);
        }
        file.commit();
    } catch (...) {
        file.discard();  // a full disk must not keep the half copy
        throw;
    }
    return {std::string(subdir) + "/" + name, digest.hex()};
}

}  // namespace velmora
