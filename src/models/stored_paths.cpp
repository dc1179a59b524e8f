/*
 * Tells remote URLs from other stored text with plain character tests on views, so nothing is
 * copied. is_web_url strips the scheme, refuses forbidden characters anywhere in the rest, then
 * gives the part before the path to is_authority, which splits host from port.
 */
#include "models/stored_paths.h"

#include <algorithm>
#include <cctype>

namespace velmora::stored_paths {
namespace {
bool is_name_char(char c) {
    // The cast is needed because isalnum is undefined for a negative char, which a UTF-8 byte can
    // be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '~';
}
bool is_ipv6_char(char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }

template <class Pred>
bool all_of(std::string_view s, Pred pred) {
    return std::all_of(s.begin(), s.end(), pred);
}

bool is_port(std::string_view p) {
    return !p.empty() && p.size() <= 5 && all_of(p, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool is_authority(std::string_view a) {
    std::string_view after;  // what follows the host: nothing or ":port"
    if (a.starts_with('[')) {
        const size_t close = a.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view v6 = a.substr(1, close - 1);
        if (v6.empty() || !all_of(v6, is_ipv6_char)) return false;
        after = a.substr(close + 1);
    } else {
        const size_t colon = a.find(':');
        const std::string_view host = a.substr(0, colon);
        if (host.empty() || !all_of(host, is_name_char)) return false;
        // Starts at the first colon, so a second one, as in "a:1:2", lands in the port and fails
        // the digit test.
        if (colon != std::string_view::npos) after = a.substr(colon);
    }
    // "[::1]:8080" leaves ":8080" here; a bare "host:" fails, since is_port refuses empty text.
    return after.empty() || (after.starts_with(':') && is_port(after.substr(1)));
}
}  // namespace

bool has_control_character(std::string_view path) {
    return std::any_of(path.begin(), path.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
    });
}

bool is_web_url(std::string_view path) {
    std::string_view rest;
    if (path.starts_with("http://")) rest = path.substr(7);
    else if (path.starts_with("https://")) rest = path.substr(8);
    else return false;
    // Characters no URL holds unescaped (RFC 3986).
    if (has_control_character(rest) || rest.find_first_of(" \"<>\\^`{|}") != std::string_view::npos) return false;
    return is_authority(rest.substr(0, rest.find_first_of("/?#")));
}

}  // namespace velmora::stored_paths
