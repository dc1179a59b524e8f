#include "commands/edit/overlay_span.h"

#include "commands/edit/number_text.h"

#include <cmath>

namespace velmora::edit {
namespace {
constexpr int kFrameRate = 30;
constexpr double kFramesInAMillisecond = kFrameRate / 1000.0;

// The time halfway between frame k - 1 and frame k.
std::string before_frame(int64_t k) { return fixed((static_cast<double>(k) - 0.5) / kFrameRate, 4); }
}  // namespace

int64_t first_frame_from(double seconds) {
    return static_cast<int64_t>(std::ceil(seconds * kFrameRate - kFramesInAMillisecond));
}

std::string shown_during(double start, double end) {
    return "enable='gte(t," + before_frame(first_frame_from(start)) + ")*lt(t," + before_frame(first_frame_from(end)) +
           ")'";
}
}  // namespace velmora::edit
