/*
 * Parses semantic versions and orders them. parse_version() peels off the build part, then the
 * pre-release part, and requires three numbers in what remains; an invalid piece gives an empty
 * result. compare() relies on that validation, above all on numeric identifiers having no leading
 * zeros. Build metadata is checked but not stored, so 1.2.3+1 and 1.2.3+2 compare as equal.
 */
#include "shell/updater/version.h"

#include <cctype>
#include <charconv>

namespace velmora::updater {
namespace {
bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric part: digits without a leading zero (except "0" itself), fitting 64 bits.
std::optional<unsigned long long> numeric(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars reports overflow here, so 18446744073709551616, one above the 64-bit maximum, is
    // refused.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Build identifiers: alphanumerics and hyphens.
bool build_identifier_ok(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    return true;
}

// Pre-release identifiers: the same, and a numeric one without a leading zero.
bool pre_identifier_ok(std::string_view s) {
    return build_identifier_ok(s) && (!all_digits(s) || s.size() == 1 || s.front() != '0');
}

// Keeps empty parts, so "a..b" gives "a", "" and "b", and an empty text gives one empty part. The
// identifier and number checks then reject them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}
}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    // The build part goes first because it may contain hyphens. In "v1.5.0-beta.2+linux-7" this
    // removes "linux-7", and the first remaining hyphen then separates "beta.2" from "1.5.0".
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!build_identifier_ok(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    std::string_view pre;
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        // Refuses "1.2.3-", which would otherwise pass as the plain release, since an empty pre
        // means that there is none.
        if (pre.empty()) return std::nullopt;
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    Version v;
    auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    if (!pre.empty()) {
        for (auto id : split(pre, '.')) {
            if (!pre_identifier_ok(id)) return std::nullopt;
            v.pre.emplace_back(id);
        }
    }
    return v;
}

// Returns -1, 0 or 1 as a ranks below, equal to or above b. The first difference decides.
int compare(const Version& a, const Version& b) {
    auto three_way = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = three_way(a.major, b.major)) return c;
    if (int c = three_way(a.minor, b.minor)) return c;
    if (int c = three_way(a.patch, b.patch)) return c;
    // A release outranks any of its pre-releases.
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
    for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        const std::string& x = a.pre[i];
        const std::string& y = b.pre[i];
        // These identifiers stay text, so their length is not limited to 64 bits. For beta.2 and
        // beta.11, "2" is shorter than "11" and ranks lower, although plain text order would say
        // the opposite.
        const bool xn = all_digits(x), yn = all_digits(y);
        if (xn && yn) {
            // Numeric identifiers compare by value; without leading zeros, length first does that.
            if (int c = three_way(x.size(), y.size())) return c;
            if (int c = three_way(x, y)) return c;
        } else if (xn != yn) {
            return xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else if (int c = three_way(x, y)) {
            return c;
        }
    }
    // All shared identifiers are equal here, so the longer list wins: 1.0.0-alpha ranks below
    // 1.0.0-alpha.1.
    return three_way(a.pre.size(), b.pre.size());
}
}  // namespace velmora::updater
