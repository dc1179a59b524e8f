#pragma once
#include <string>
#include <string_view>

namespace velmora::text {
// Trims Unicode White_Space (U+3000 and the other wide blanks included) from both ends.
std::string trim(std::string_view s);
bool is_blank(std::string_view s);
// The first n code points of s (never splits a UTF-8 sequence).
std::string cut_chars(std::string_view s, size_t n);
// Number of code points in valid UTF-8 text.
size_t char_count(std::string_view s);
bool is_valid_utf8(std::string_view s);
std::string to_lower_ascii(std::string_view s);
}  // namespace velmora::text
