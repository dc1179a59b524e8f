/*
 * Turns an optional Range header and a file size into one of three answers. Syntax problems fall
 * back to the whole file, while a well-formed range that selects no byte is unsatisfiable. A
 * Partial result has first <= last < size.
 */
#include "shell/facilities/byte_range.h"

#include <algorithm>
#include <charconv>

namespace velmora::byte_range {
namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Accepts decimal digits only: from_chars must consume the entire text, so a sign, a space or a
// value beyond 64 bits gives nullopt.
std::optional<uint64_t> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}
}  // namespace

Request parse(std::optional<std::string_view> header, uint64_t size) {
    const Request whole{Kind::Whole};
    if (!header) return whole;
    std::string_view h = trim(*header);
    constexpr std::string_view unit = "bytes=";
    if (h.substr(0, unit.size()) != unit) return whole;
    h = h.substr(unit.size());
    if (h.find(',') != std::string_view::npos) return whole;
    const size_t dash = h.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view a = h.substr(0, dash), b = h.substr(dash + 1);
    if (a.empty()) {  // a suffix: the last n bytes
        auto n = number(b);
        if (!n) return whole;
        if (*n == 0 || size == 0) return {Kind::Unsatisfiable};
        // With size 1000, "-500" gives 500 to 999, and "-5000" is capped to 0 to 999 instead of
        // wrapping below zero.
        return {Kind::Partial, {size - std::min(*n, size), size - 1}};
    }
    auto first = number(a);
    if (!first) return whole;
    // Avoids 0 - 1 on an empty file, which the check of `first` below then reports as
    // unsatisfiable.
    std::optional<uint64_t> last = size == 0 ? 0 : size - 1;
    if (!b.empty()) {
        last = number(b);
        if (!last || *last < *first) return whole;
    }
    if (*first >= size) return {Kind::Unsatisfiable};
    // An end past the file is cut: "900-2000" of 1000 bytes becomes 900 to 999.
    return {Kind::Partial, {*first, std::min(*last, size - 1)}};
}
}  // namespace velmora::byte_range
