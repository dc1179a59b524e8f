#pragma once
// Recognises a media file's real format from its first bytes, so a saved result carries the
// extension of what it is rather than what its URL claims.
#include <optional>
#include <string>
#include <string_view>

namespace mcp {

// "jpg", "png", "webp", "gif", "mp4", "webm" or "mp3"; none for anything else.
std::optional<std::string> sniff_extension(std::string_view head);

}  // namespace mcp
