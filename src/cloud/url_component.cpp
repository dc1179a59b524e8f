#include "cloud/cloud_client.h"

namespace velmora::cloud {
// Everything but the unreserved characters is escaped, so an id can neither add a path
// segment nor start another query parameter.
std::string url_component(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string path_segment(std::string_view id) {
    if (id.empty() || id == "." || id == "..")
        throw AppError::param("invalid id for a request path: \"" + std::string(id) + "\"");
    return url_component(id);
}
}  // namespace velmora::cloud
