/*
 * Sorts web view navigations by comparing origins as exact text, so the entries of `origins` must
 * have the form origin_of produces: lowercase, with a port only where the URI writes one.
 */
#include "shell/facilities/navigation.h"

#include "shell/facilities/opener.h"

#include <algorithm>
#include <glib.h>

namespace velmora::navigation {

std::string origin_of(std::string_view uri) {
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    std::string origin;
    const char* host = g_uri_get_host(parsed);
    if (host && *host) {
        gchar* lower = g_ascii_strdown(host, -1);  // host names compare without case
        origin = std::string(g_uri_get_scheme(parsed)) + "://" + lower;
        g_free(lower);
        // GLib reports -1 when the URI names no port. A default port that is written out stays in
        // the origin.
        if (const int port = g_uri_get_port(parsed); port > 0) origin += ":" + std::to_string(port);
    }
    g_uri_unref(parsed);
    return origin;
}

Decision decide(std::string_view uri, bool user_followed_link, std::span<const std::string> origins) {
    const std::string origin = origin_of(uri);
    // A URI without a host, such as a tel link, has an empty origin and must not match an empty
    // entry.
    if (!origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end()) return Decision::Allow;
    if (user_followed_link && opener::url_allowed(uri)) return Decision::OpenExternally;
    return Decision::Refuse;
}
}  // namespace velmora::navigation
