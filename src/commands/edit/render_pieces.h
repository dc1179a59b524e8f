#pragma once
#include "commands/edit/picture_layouts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a long render is cut into pieces that are rendered one after another.
namespace velmora::edit {

// What bounds a piece. Its memory grows with the pictures it opens (each a decoder holding
// frames of its own, some 30 MB at 1080 × 1920) and with the overlays it draws (each a filter
// with its own copy of the font); each piece costs a start of ffmpeg, the set-up of its files
// and of the encoder, so pieces are made as long as these allow, up to `min_frames` where
// possible.
struct PieceLimits {
    int64_t min_frames = 0;
    size_t pictures = SIZE_MAX, overlays = SIZE_MAX;
};

// The frames 0 to `frames` cut into pieces. A piece ends at the first frame at least
// `min_frames` on where a picture begins to show on its own after its fade, or where one
// ends: there no fade spans the cut, and the clips on either side are decoded once, but for
// the fade frames of the one that starts. Where the piece would then open more pictures or
// draw more overlays (`overlays`, the frames each is drawn on) than the limits, it ends
// earlier: at the last such frame the limits allow, else at the last frame they allow that no
// fade spans (a picture running on across it is opened again in the next piece, a little
// before the cut). One piece when nothing asks for a cut.
std::vector<FrameRange> render_pieces(const std::vector<PlacedPicture>& pictures,
                                      const std::vector<FrameRange>& overlays, int64_t frames,
                                      const PieceLimits& limits);
}  // namespace velmora::edit
