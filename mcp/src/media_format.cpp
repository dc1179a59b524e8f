/*
 * Compares a file's first bytes with known signatures, leaving the loosest test, for MP3 frames,
 * to the end.
 */
#include "media_format.h"

namespace mcp {

std::optional<std::string> sniff_extension(std::string_view head) {
    auto at = [&](size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xFF\xD8\xFF")) return "jpg";
    if (at(0, "\x89PNG\r\n\x1A\n")) return "png";
    if (at(0, "RIFF") && at(8, "WEBP")) return "webp";
    if (at(0, "GIF87a") || at(0, "GIF89a")) return "gif";
    if (at(4, "ftyp")) return "mp4";
    if (at(0, "\x1A\x45\xDF\xA3")) return "webm";
    // Eleven set bits mark an MP3 frame: FF FB passes, as FB & E0 is E0, while JPEG's FF D8 gives
    // C0.
    if (at(0, "ID3") || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
                         (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0))
        return "mp3";
    return std::nullopt;
}

}  // namespace mcp
