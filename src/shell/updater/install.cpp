/*
 * Replaces an installed application directory with an unpacked release. The caller first runs
 * check_installable(), then creates a Staging directory, stores the package in it, and calls
 * unpack() and swap_in() in that order. Staging owns the work files, and its destructor clears
 * them on success and on failure alike. The marker file is read twice: once to recognise the
 * installed copy and once to confirm the version of the new one.
 */
#include "shell/updater/install.h"

#include "core/json.h"
#include "shell/updater/release.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace updater {
namespace {
std::string reason(int err) { return std::strerror(err); }

// A missing file, malformed JSON and JSON that is not an object all come back as null, so callers
// need a single test. The last argument of parse() turns its exceptions off.
Json read_marker(const fs::path& dir) {
    std::ifstream in(dir / kReleaseMarker);
    if (!in) return nullptr;
    Json marker = Json::parse(in, nullptr, false);
    return marker.is_object() ? marker : Json(nullptr);
}

// GNU tar with an argument vector: no shell, members kept inside the target directory.
void extract(const fs::path& archive, const fs::path& into) {
    // argv points into these strings, so they must live until the spawn returns.
    const std::string archive_s = archive.string(), into_s = into.string();
    const char* argv[] = {"tar", "-xzf", archive_s.c_str(), "-C", into_s.c_str(), "--no-same-owner", nullptr};
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                                  nullptr, nullptr, &err, &status, &error);
    // Holds what tar wrote to standard error, which becomes the reason shown if it exits with a
    // failure.
    std::string detail = err ? err : "";
    g_free(err);
    // Here tar never started, so status means nothing and the reason is in error, which must be
    // freed.
    if (!ran) {
        detail = error->message;
        g_error_free(error);
        throw UpdateError("cannot unpack the update: " + detail);
    }
    if (!g_spawn_check_wait_status(status, nullptr)) {
        while (!detail.empty() && detail.back() == '\n') detail.pop_back();
        throw UpdateError("cannot unpack the update: " + detail);
    }
}
}  // namespace

// For an application in /opt/velmora the template is /opt/.velmora.update-XXXXXX. mkdtemp replaces
// the X characters in place, so tmpl then holds the real name.
Staging::Staging(const fs::path& app_dir) {
    std::string tmpl = (app_dir.parent_path() / ("." + app_dir.filename().string() + ".update-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw UpdateError("cannot prepare the update beside " + app_dir.string() + ": " + reason(errno));
    dir_ = tmpl;
    // tar's -C option needs a directory that already exists.
    fs::create_directory(unpacked());
}

Staging::~Staging() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void check_installable(const fs::path& app_dir) {
    if (read_marker(app_dir).is_null())
        throw UpdateError("this copy of Velmora (" + app_dir.string() +
                          ") was not installed from a release package, so it cannot replace itself");
    // The parent matters as well, because both the staging directory and the renames change its
    // entries.
    for (const fs::path& dir : {app_dir, app_dir.parent_path()})
        if (::access(dir.c_str(), W_OK) != 0)
            throw UpdateError("cannot install the update: " + dir.string() +
                              " is not writable by this user; update Velmora as the user who installed it");
}

void unpack(const Staging& staging, const std::string& version) {
    extract(staging.package(), staging.unpacked());
    const fs::path exe = staging.unpacked() / "velmora";
    if (!fs::is_regular_file(exe) || ::access(exe.c_str(), X_OK) != 0)
        throw UpdateError("the update package holds no velmora executable");
    const Json marker = read_marker(staging.unpacked());
    // The texts must match exactly, so an authentic package of 1.4.0 offered as 1.5.0 is refused.
    if (marker.is_null() || marker.value("version", "") != version)
        throw UpdateError("the update package does not hold version " + version);
}

void swap_in(const Staging& staging, const fs::path& app_dir) {
    const fs::path fresh = staging.unpacked();
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, app_dir.c_str(), RENAME_EXCHANGE) == 0) return;
    // These two codes mean that the kernel or file system cannot exchange names. Another error,
    // such as missing permission, would not be cured by the fallback.
    if (errno != EINVAL && errno != ENOSYS)
        throw UpdateError("cannot install the update in " + app_dir.string() + ": " + reason(errno));
    // A file system without atomic exchange: move the old one aside first, and back on failure.
    const fs::path old = fresh.parent_path() / "old";
    if (::rename(app_dir.c_str(), old.c_str()) != 0)
        throw UpdateError("cannot install the update in " + app_dir.string() + ": " + reason(errno));
    if (::rename(fresh.c_str(), app_dir.c_str()) != 0) {
        // Saved first, because the rename that follows may overwrite errno.
        const int err = errno;
        ::rename(old.c_str(), app_dir.c_str());
        throw UpdateError("cannot install the update in " + app_dir.string() + ": " + reason(err));
    }
}
}  // namespace updater

}  // namespace velmora
