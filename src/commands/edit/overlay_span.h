#pragma once
#include <string>

// When a timed overlay (a mosaic, a subtitle or a text line) is drawn in a render, on the
// output's frame grid.
namespace velmora::edit {

// The filter option that draws an overlay on the frames from the one `start` falls on up to,
// not including, the one `end` falls on (the frames a picture of the same times shows on): at
// a cue change each frame shows exactly one of the two cues. The test compares the frame's
// time with the points halfway between frames, so no rounding of either decides it.
std::string shown_during(double start, double end);
}  // namespace velmora::edit
