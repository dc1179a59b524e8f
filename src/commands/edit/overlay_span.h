#pragma once
#include <cstdint>
#include <string>

// When a timed overlay (a mosaic, a subtitle or a text line) is drawn in a render, on the
// output's frame grid.
namespace velmora::edit {

// The first output frame whose time is at or after `seconds`. A time within a millisecond
// past a frame's time counts as that frame's: stored times carry rounding (15.3 × 30 is
// 459.00000000000006), and the editor's cue times come in whole milliseconds.
int64_t first_frame_from(double seconds);

// The filter option that draws an overlay on the frames from `start` up to, not including,
// `end`, as the editor's preview shows it: at a cue change on a frame time the new cue has
// that frame alone. The test compares the frame's time with the points halfway between
// frames, so no rounding of either decides it.
std::string shown_during(double start, double end);
}  // namespace velmora::edit
