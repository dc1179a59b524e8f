#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::asset_scope {
// Percent-decodes a URL path component ("%2F" → "/"); none when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view text);

// The real file a local-file request names, when it lies inside the media directory:
// an absolute path whose real path (symlinks resolved) is the media root's real path
// followed by more components, and which is a regular file. Anything else: none.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& media_root, std::string_view absolute);
}  // namespace velmora::asset_scope
