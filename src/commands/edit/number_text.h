#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the stored keys and the ffmpeg command lines write them, independent of the
// process locale (a desktop session may switch it to a decimal comma).
namespace velmora::edit {
// Exactly `decimals` digits after the point, rounded to nearest.
std::string fixed(double v, int decimals);
// A list position as six zero-padded digits ("000000", "000001", ...).
std::string padded_index(size_t i);
// A timeline position with two decimals, zero-padded to eight characters ("00010.50").
std::string padded_seconds(double s);
// Seconds as whole samples at `sample_rate`, halves away from zero, never below 0.
int64_t delay_samples(double seconds, int sample_rate);
// A whole decimal number (an optional sign, digits, a fraction, an exponent); none when the
// text is anything else or the value is not finite.
std::optional<double> parse_number(std::string_view text);
}  // namespace velmora::edit
