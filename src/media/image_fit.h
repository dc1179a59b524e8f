#pragma once
#include <filesystem>
#include <optional>

namespace velmora::media {
// When the image at `source` is longer than `max_side` on its long side: a copy scaled down to
// it, made by the thumbnailer module and written as `destination_stem` with the extension of the
// source's type (".png" for a type that is not written back). None when the image already fits,
// when it is not one the module reads, or when the module is not installed.
std::optional<std::filesystem::path> scaled_copy(const std::filesystem::path& source, int max_side,
                                                 const std::filesystem::path& destination_stem);
}  // namespace velmora::media
