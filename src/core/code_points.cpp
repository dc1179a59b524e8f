/*
 * Splits UTF-8 text into code points, each with a view into the caller's text, which must outlive
 * the result; the views joined in order give back the whole text, invalid bytes included.
 */
#include "core/code_points.h"

namespace velmora {
namespace {
// Length and value of the UTF-8 sequence at s[i]; 0 when it is not a valid one.
size_t decode(std::string_view s, size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t cp;
    char32_t min;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogate halves and values
    // past 0x10FFFF are no valid code points either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return len;
}
}  // namespace

std::vector<CodePoint> code_points(std::string_view text) {
    std::vector<CodePoint> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = decode(text, i, cp);
        if (len == 0) {
            out.push_back({U'\uFFFD', text.substr(i, 1)});
            // Only one byte is skipped, so a good character after a broken lead is still found: E2
            // 41 gives U+FFFD, then 'A'.
            ++i;
        } else {
            out.push_back({cp, text.substr(i, len)});
            i += len;
        }
    }
    return out;
}

bool is_one_of(char32_t cp, std::u32string_view set) { return set.find(cp) != std::u32string_view::npos; }
}  // namespace velmora
