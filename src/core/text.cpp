/*
 * Handles UTF-8 text by code point without a locale. Trimming, cutting and counting step through
 * the bytes with one lenient decoder, which takes a stray or cut-off byte as a unit of its own, so
 * they always advance. The validity check is the strict counterpart and adds the tests that the
 * decoder leaves out.
 */
#include "core/text.h"

#include <cstdint>

namespace velmora::text {
namespace {
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

size_t seq_len(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // stray byte: treat on its own
}

// Decodes the code point at i, reporting its length; invalid bytes decode as themselves.
char32_t decode_at(std::string_view s, size_t i, size_t& len) {
    auto lead = static_cast<unsigned char>(s[i]);
    len = seq_len(lead);
    // A sequence cut off by the end of the text falls back to one byte, so the loop below never
    // reads past s.
    if (len == 1 || i + len > s.size()) {
        len = 1;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E3 80 80
    // gives 3, then 0xC0, then 0x3000.
    char32_t c = lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

// Start of the code point that ends just before position end.
size_t prev_start(std::string_view s, size_t end) {
    // Needs end > 0, which the loop in trim ensures. The walk back stops after four bytes, the
    // longest sequence.
    size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}
}  // namespace

std::string trim(std::string_view s) {
    size_t b = 0, len = 0;
    while (b < s.size() && is_white_space(decode_at(s, b, len))) b += len;
    size_t e = s.size();
    while (e > b) {
        size_t start = prev_start(s, e);
        // The decoded character must end exactly at e. In a space followed by a stray 0x80,
        // prev_start lands on the space, but 0 + 1 is not 2, so nothing is cut.
        if (!is_white_space(decode_at(s, start, len)) || start + len != e) break;
        e = start;
    }
    return std::string(s.substr(b, e - b));
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

std::string cut_chars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < n; ++count) {
        size_t len = 0;
        decode_at(s, i, len);
        i += len;
    }
    return std::string(s.substr(0, i));
}

size_t char_count(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        size_t len = 0;
        decode_at(s, i, len);
        i += len;
    }
    return count;
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t len = seq_len(lead);
        if (len == 1) return false;
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        size_t l = 0;
        char32_t c = decode_at(s, i, l);
        // Rejects overlong forms, values past U+10FFFF and surrogates: C0 AF has a valid shape but
        // decodes to 0x2F, below the 0x80 that two bytes must reach.
        if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string to_lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}
}  // namespace velmora::text
