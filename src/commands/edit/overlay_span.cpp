#include "commands/edit/overlay_span.h"

#include "commands/edit/frame_time.h"
#include "commands/edit/number_text.h"

namespace velmora::edit {
namespace {
// The time halfway between frame k - 1 and frame k.
std::string before_frame(int64_t k) { return fixed((static_cast<double>(k) - 0.5) / kFrameRate, 4); }
}  // namespace

std::string shown_during(double start, double end) {
    return "enable='gte(t," + before_frame(frame_at(start)) + ")*lt(t," + before_frame(frame_at(end)) + ")'";
}
}  // namespace velmora::edit
