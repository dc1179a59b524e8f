/*
 * Formats and parses numbers through to_chars and from_chars, which ignore the locale.
 */
#include "commands/edit/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::edit {
std::string fixed(double v, int decimals) {
    // The largest double has 309 digits before the point, leaving ample room for the sign and a
    // few decimals.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string padded_index(size_t i) {
    std::string digits = std::to_string(i);
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

std::string padded_seconds(double s) {
    std::string t = fixed(s, 2);
    const bool negative = !t.empty() && t.front() == '-';
    // Zeros go in after a minus sign: -3.5 becomes "-0003.50".
    if (t.size() < 8) t.insert(negative ? 1 : 0, 8 - t.size(), '0');
    return t;
}

int64_t delay_samples(double seconds, int sample_rate) {
    return std::max<int64_t>(0, std::llround(seconds * sample_rate));
}

std::optional<double> parse_number(std::string_view text) {
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Stopping before the end means trailing characters, so "12px" is refused rather than read as
    // 12.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace velmora::edit
