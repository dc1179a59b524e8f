#pragma once
#include <array>
#include <string_view>

// The paths that rows store: a take's file and thumbnail, a timeline clip's file, the entries
// of an asset version's reference list and the file members of an asset's extra object. Each
// is a remote URL or a path relative to the media directory.
namespace velmora::stored_paths {

// The members of an asset's "extra" object that name a file: a character's avatar and a
// voice's sample. Every other member holds plain values.
inline constexpr std::array<std::string_view, 2> kAssetExtraMembers = {"avatar", "sample_path"};

// A remote address as the cloud service hands them out: "http://" or "https://", a host (a
// name, an IPv4 address or a bracketed IPv6 one) with an optional port, then nothing but
// characters a URL holds unescaped. Any other text is not remote, whatever it begins with.
bool is_web_url(std::string_view path);

// Whether the text holds a C0 control character (NUL included) or DEL, which no stored path
// of this program holds.
bool has_control_character(std::string_view path);

}  // namespace velmora::stored_paths
