#pragma once
#include <optional>
#include <string>
#include <string_view>

// Font files for subtitles and text clips. The fixed paths of the desktop platforms come
// first; elsewhere fontconfig picks an installed font, preferring one with Chinese glyphs.
namespace velmora::edit {
// The subtitle font; none when the machine has no font at all.
std::optional<std::string> default_font();
// The font of a text clip's key ("songti", "heiti", "kaiti", anything else a sans-serif);
// falls back to the default font, none only when there is no font at all.
std::optional<std::string> text_fontfile(std::string_view key);
}  // namespace velmora::edit
