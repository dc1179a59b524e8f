#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// Which clip's picture each output frame of a render shows. Every media clip covers the
// whole frame opaquely (scaled and padded to it), so a frame shows exactly one clip (the
// last one drawn among those visible at its time) or the black background; or, while that
// clip fades in, it over the one picture it covers. Such frames can be joined one after
// another instead of stacked.
namespace velmora::edit {

// The output frames a clip shows on: from `first` up to, not including, `end`; its first
// `fade` frames blend it in over what lies beneath.
struct ShownWindow {
    size_t clip = 0;
    int64_t first = 0, end = 0;
    int64_t fade = 0;
};

// A stretch of output frames, numbered from 0 at the frame rate, showing one clip or black;
// when `fading`, the clip partly shows through over `under` (a clip, or black).
struct PictureRun {
    std::optional<size_t> clip;
    int64_t first = 0, last = 0;
    bool fading = false;
    std::optional<size_t> under;
};

// The runs of frames `first` to `end` (not included); `windows` in drawing order (a later
// one covers an earlier). None when a fading picture covers another that is still fading:
// more than two layers.
std::optional<std::vector<PictureRun>> picture_runs(const std::vector<ShownWindow>& windows, int64_t first,
                                                    int64_t end);
}  // namespace velmora::edit
