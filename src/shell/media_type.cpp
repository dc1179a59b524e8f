/*
 * Maps a file name's extension to a content type by lowercasing it and scanning a fixed table,
 * with a generic binary type when nothing matches.
 */
#include "shell/media_type.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace velmora {

namespace {
struct Entry {
    std::string_view extension;
    const char* type;
};
// Extensions are lowercase and keep their dot, as the lookup compares them; an entry in another
// form would never match.
constexpr Entry kTypes[] = {
    {".mp4", "video/mp4"},  {".m4v", "video/mp4"},   {".webm", "video/webm"}, {".mov", "video/quicktime"},
    {".mp3", "audio/mpeg"}, {".wav", "audio/wav"},   {".m4a", "audio/mp4"},   {".aac", "audio/aac"},
    {".ogg", "audio/ogg"},  {".flac", "audio/flac"}, {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},
    {".png", "image/png"},  {".webp", "image/webp"}, {".gif", "image/gif"},   {".srt", "application/x-subrip"},
};
}  // namespace

const char* media_type_of(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& e : kTypes)
        if (e.extension == ext) return e.type;
    return "application/octet-stream";
}

}  // namespace velmora
