/*
 * Escapes text for XML one code point at a time: markup characters become entities, characters XML
 * forbids vanish, and the rest is copied as its original bytes.
 */
#include "commands/export/xml_text.h"

#include "core/code_points.h"

namespace velmora::export_ {
namespace {
// The gap between 0xD7FF and 0xE000 is the surrogate range. A vertical tab, 0xB, fails every test
// and is dropped.
bool allowed_in_xml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}
}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const auto& [c, bytes] : code_points(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Writes the replacement character itself and not the source bytes, since those may be the
        // invalid ones.
        case U'\uFFFD':
            out += "\uFFFD";
            break;  // also where the bytes were no UTF-8
        default:
            if (allowed_in_xml(c)) out += bytes;
        }
    }
    return out;
}
}  // namespace velmora::export_
