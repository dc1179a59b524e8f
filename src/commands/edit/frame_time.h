#pragma once
#include <cstdint>

// The output's frame grid: one frame rate and one rule that puts a time on a frame, so that a
// clip's picture, its sound and the overlays of the same time all start on the same frame.
namespace velmora::edit {

// The output's frames per second.
constexpr int kFrameRate = 30;

// The output frame nearest to a time in seconds; a time on the half-frame edge between two
// frames falls on the later. A millionth of a frame either way is far below any time the
// editor can set and far above the rounding of a sum of frame lengths (k × 1/30), so such a
// sum lands on the frame it stands for and an edge computed in floating point stays an edge.
int64_t frame_at(double seconds);

// The time of output frame `frame` as a whole number of samples at `sample_rate` (exact for
// the rates a render mixes at, which the frame rate divides).
int64_t frame_samples(int64_t frame, int sample_rate);
}  // namespace velmora::edit
