/*
 * Asks GIO for a file's MIME type by name alone, without reading its content.
 */
#include "shell/desktop/content_type.h"
#include <gio/gio.h>

std::string content_type_of(const std::filesystem::path& file) {
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, nullptr);
    gchar* mime = g_content_type_get_mime_type(type);
    // Copied before the GLib strings are freed.
    std::string out = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return out;
}
