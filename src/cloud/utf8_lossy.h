#pragma once
#include <string>
#include <string_view>

namespace velmora::cloud {
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
}  // namespace velmora::cloud
