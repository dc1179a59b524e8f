#pragma once
#include "commands/edit/picture_layouts.h"

#include <cstdint>
#include <vector>

// Where a long render is cut into pieces that are rendered one after another.
namespace velmora::edit {

// The frames 0 to `frames` cut into pieces of at least `min_frames` (the last may be
// shorter), each starting where a picture begins to show on its own after its fade, or
// where one ends: there no fade spans the cut, and the clips on either side are decoded
// once, but for the fade frames of the one that starts. One piece when no such frame
// lies far enough on.
std::vector<FrameRange> render_pieces(const std::vector<PlacedPicture>& pictures, int64_t frames, int64_t min_frames);
}  // namespace velmora::edit
