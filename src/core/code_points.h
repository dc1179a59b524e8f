#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
// One Unicode code point of a UTF-8 text and the bytes that spell it.
struct CodePoint {
    char32_t cp;
    std::string_view bytes;
};
// The code points of a text in order; a byte that starts no valid sequence stands alone as U+FFFD.
std::vector<CodePoint> code_points(std::string_view text);
bool is_one_of(char32_t cp, std::u32string_view set);
}  // namespace velmora
