/*
 * Decides whether a requested path names a regular file inside the media directory. resolve does
 * no percent-decoding itself, so an escaped path has to go through percent_decode first.
 * Containment is judged on real paths, after links and ".." are gone.
 */
#include "shell/asset_scope.h"

#include <climits>
#include <cstdlib>

namespace velmora {

namespace fs = std::filesystem;

namespace asset_scope {
namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// realpath fails for a path that does not exist, so a missing file or root ends as none.
std::optional<fs::path> real_path(const fs::path& p) {
    char buffer[PATH_MAX];
    if (!::realpath(p.c_str(), buffer)) return std::nullopt;
    return fs::path(buffer);
}
}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be present: "a%2" is refused here.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::optional<fs::path> resolve(const fs::path& media_root, std::string_view absolute) {
    // A decoded "%00" would end the C string early, and a shorter path than the one given would be
    // looked up.
    if (absolute.empty() || absolute.front() != '/' || absolute.find('\0') != std::string_view::npos)
        return std::nullopt;
    auto root = real_path(media_root);
    auto file = real_path(fs::path(std::string(absolute)));
    if (!root || !file) return std::nullopt;
    // Component-wise containment: "media2/x" is not inside "media".
    auto r = root->begin();
    // The loop tests f against its end before reading it, since the file's path may be shorter:
    // with root "/a/media", "/a" runs out first.
    auto f = file->begin();
    for (; r != root->end(); ++r, ++f)
        if (f == file->end() || *f != *r) return std::nullopt;
    if (f == file->end()) return std::nullopt;  // the root itself
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return std::nullopt;
    return file;
}
}  // namespace asset_scope

}  // namespace velmora
