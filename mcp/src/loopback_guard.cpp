/*
 * Decides by comparing text, with no name lookup, whether a host or origin names the loopback
 * interface. The origin check strips its scheme and hands the rest to the host check, so both
 * accept the same names and ports.
 */
#include "loopback_guard.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace mcp {
namespace {

bool is_port(std::string_view s) {
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    std::string_view name = host;
    std::string_view port;
    if (host.starts_with("[")) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        // The brackets stay in the name: "[::1]:8080" splits into "[::1]" and "8080".
        name = host.substr(0, close + 1);
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(":")) return false;
            port = rest.substr(1);
            if (!is_port(port)) return false;
        }
    } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        // A bare "::1" is refused here: the split at its first colon leaves ":1", which is no
        // port.
        if (!is_port(port)) return false;
    }
    const std::string n = lower(name);
    return n == "127.0.0.1" || n == "localhost" || n == "[::1]";
}

bool is_loopback_origin(std::string_view origin) {
    constexpr std::string_view kScheme = "http://";
    if (origin.size() <= kScheme.size() || lower(origin.substr(0, kScheme.size())) != kScheme) return false;
    return is_loopback_host(origin.substr(kScheme.size()));
}

}  // namespace mcp
