/*
 * Converts between seconds, output frames and audio samples; at 48000 samples per second, frame 45
 * starts at sample 72000.
 */
#include "commands/edit/frame_time.h"

#include <cmath>

namespace velmora::edit {
int64_t frame_at(double seconds) { return static_cast<int64_t>(std::floor(seconds * kFrameRate + 0.5 + 1e-6)); }

int64_t frame_samples(int64_t frame, int sample_rate) { return frame * sample_rate / kFrameRate; }
}  // namespace velmora::edit
