/*
 * Checks URLs and paths before handing them to the desktop through GIO. open_url passes
 * url_allowed before it launches anything; reveal first asks the file manager over D-Bus and
 * launches a folder only if that fails. Failures reach the caller as facilities::Refused.
 */
#include "shell/facilities/opener.h"

#include "shell/facilities/platform.h"

#include <algorithm>
#include <gio/gio.h>
#include <memory>
#include <string>

namespace velmora::opener {
namespace {
struct UriDeleter {
    void operator()(GUri* u) const { g_uri_unref(u); }
};

// Takes ownership of the error and frees it, so it may be called once per error. show_items calls
// it just for that and drops the text.
std::string take_message(GError* error) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

void launch(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        throw facilities::Refused("cannot open " + uri + ": " + take_message(error));
}

// org.freedesktop.FileManager1, which file managers implement to select items.
bool show_items(const std::string& file_uri) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        take_message(error);
        return false;
    }
    const gchar* uris[] = {file_uri.c_str(), nullptr};
    // Blocks for up to 5000 ms waiting for the reply. "^as" packs the null-terminated array as a
    // string list, and the final empty string is the startup id argument. A false result makes
    // reveal use its fallback.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        take_message(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

std::string file_uri(const std::filesystem::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}
}  // namespace

// The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise be
// negative and count as control characters. Refusing NUL also ensures that the C string GLib
// parses is the whole URL.
bool url_allowed(std::string_view url) {
    // Characters no URI holds unescaped (RFC 3986), which a lenient parser would let through.
    if (url.find_first_of(std::string_view(" \"<>\\^`{|}\x7f", 11)) != std::string_view::npos ||
        std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri) return false;
    // GLib returns the scheme in lowercase, so plain comparison is enough.
    const std::string scheme = g_uri_get_scheme(uri.get());
    if (scheme == "http" || scheme == "https") {
        const char* host = g_uri_get_host(uri.get());
        return host && *host;
    }
    if (scheme == "mailto" || scheme == "tel") {
        const char* path = g_uri_get_path(uri.get());
        return !g_uri_get_host(uri.get()) && path && *path;
    }
    return false;
}

void open_url(std::string_view url) {
    if (!url_allowed(url))
        throw facilities::Refused("not allowed to open " + std::string(url) +
                                  ": only mailto, tel, http and https URLs open outside the application");
    launch(std::string(url));
}

void reveal(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as absent instead of throwing a
    // filesystem_error.
    if (!path.is_absolute() || !std::filesystem::exists(path, ec))
        throw facilities::Refused("cannot reveal " + path.string() + ": no such file or folder");
    const std::string uri = file_uri(path);
    if (show_items(uri)) return;
    // A folder is opened itself, a file through its parent.
    launch(file_uri(std::filesystem::is_directory(path, ec) ? path : path.parent_path()));
}
}  // namespace velmora::opener
