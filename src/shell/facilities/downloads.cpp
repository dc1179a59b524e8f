/*
 * Asks GLib for the configured folder; a null or empty answer falls back to the home directory.
 */
#include "shell/facilities/downloads.h"

#include <glib.h>

namespace velmora::facilities {
std::filesystem::path downloads_dir() {
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return dir;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}
}  // namespace velmora::facilities
