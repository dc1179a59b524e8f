#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::cloud {
// Standard alphabet, the end filled up with "=".
std::string base64_encode(std::string_view bytes);
// Strict reading of the same form: standard alphabet only, padding required, no white
// space, no stray bits in the last group; none for anything else.
std::optional<std::string> base64_decode(std::string_view text);
// Length of the encoding of n bytes.
constexpr uint64_t base64_size(uint64_t n) { return (n + 2) / 3 * 4; }
}  // namespace velmora::cloud
