/*
 * Looks up a lower-cased extension in a fixed table and falls back to a generic binary type.
 */
#include "content_types.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace devcloud {

// Only the text after the last dot counts: "Clip.MP4" gives "mp4" and so video/mp4, while
// "a.tar.gz" gives "gz", which is not listed, and ends as application/octet-stream. A name with no
// dot, or with nothing after it, ends there too.
std::string content_type_for(const std::string& file_name) {
    auto dot = file_name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : file_name.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for most negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Extensions are listed in lower case, since the comparison below is exact.
    static const std::pair<const char*, const char*> types[] = {{"jpg", "image/jpeg"},
                                                                {"jpeg", "image/jpeg"},
                                                                {"png", "image/png"},
                                                                {"webp", "image/webp"},
                                                                {"gif", "image/gif"},
                                                                {"mp4", "video/mp4"},
                                                                {"webm", "video/webm"},
                                                                {"mov", "video/quicktime"},
                                                                {"mp3", "audio/mpeg"},
                                                                {"wav", "audio/wav"},
                                                                {"m4a", "audio/mp4"},
                                                                {"ogg", "audio/ogg"},
                                                                {"json", "application/json"},
                                                                {"txt", "text/plain; charset=utf-8"},
                                                                {"srt", "text/plain; charset=utf-8"}};
    for (const auto& [e, t] : types)
        if (ext == e) return t;
    return "application/octet-stream";
}

}  // namespace devcloud
