/*
 * Builds the public URL of an upload and finds the upload again from such a URL. Both directions
 * rest on upload_url, so a change of the URL form there also changes which URLs are recognised.
 */
#include "uploads.h"

#include <cctype>

namespace devcloud {

std::string percent_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and the shifts below index the
    // hex table.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // One escape per byte: a space (0x20) becomes "%20", and a UTF-8 character gets one
            // escape for each of its bytes.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string upload_url(const std::string& origin, const Upload& u) {
    return origin + "/files/" + u.id + "/" + percent_encode(u.filename);
}

const Upload* upload_for_url(const State& st, const std::string& origin, const std::string& url) {
    const std::string head = origin + "/files/";
    if (!url.starts_with(head)) return nullptr;
    // The id ends at the next slash; without one the rest of the URL is taken.
    const std::string id = url.substr(head.size(), url.find('/', head.size()) - head.size());
    auto it = st.uploads.find(id);
    // Knowing the id is not enough: the URL is rebuilt and must match exactly, file name and
    // encoding included.
    if (it == st.uploads.end() || upload_url(origin, it->second) != url) return nullptr;
    return &it->second;
}

std::string clean_file_name(const std::string& name) {
    std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    std::string out;
    // Bytes from 0x80 up are kept, so UTF-8 names survive.
    for (unsigned char c : base)
        if (c >= 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
    if (out.empty() || out == "." || out == "..") return "file";
    return out;
}

}  // namespace devcloud
