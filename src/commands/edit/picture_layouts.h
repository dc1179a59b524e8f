#pragma once
#include "commands/edit/overlays.h"
#include "commands/edit/render_plan.h"
#include "commands/edit/timeline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The two ways a render puts the media clips' pictures together into "[base]", on the
// output's frame grid. Both give the same frames.
namespace velmora::edit {

// A picture shows on the output frames from `first` up to, not including, `end`: its own,
// and more while the clip after it fades in over it. It fades in itself over its first
// `lead` seconds (`fade` frames). Past its out point it plays on for `handle` seconds of
// its source, where the source has them, then holds its last frame.
struct PlacedPicture {
    size_t clip;
    int64_t first, end, fade;
    double lead, handle;
    size_t input = clip;  // its file's number on the command line
    // In a piece that starts after the picture's first frame: how far past its in point its
    // file is opened, so that the frames before the piece are not all decoded.
    int64_t skip_ms = 0;
};

// The output frames a graph makes: from `first` up to, not including, `end`, each stamped
// with its own number.
struct FrameRange {
    int64_t first = 0, end = 0;
};

// Every picture on a black canvas of the frames, one overlay per clip while it
// shows (an overlay holds a finished input's last frame). Takes any timeline. `sound` holds
// each clip's sound chain (or nothing), written after its picture's chain.
void stack_pictures(FilterGraph& graph, const std::vector<EditClip>& media, const std::vector<PlacedPicture>& pictures,
                    const std::vector<std::string>& sound, FrameSize frame, FrameRange frames);

// The same frames joined one stretch after another: each stretch is a clip's frames (its
// last one held), black, or a clip's first frames fading in over another's. Each picture is
// decoded once and shared among the stretches it shows in; none when those are not
// consecutive (it would have to be decoded twice or held in memory) or when a frame has
// more than two layers.
std::optional<std::string> join_pictures(const std::vector<EditClip>& media, const std::vector<PlacedPicture>& pictures,
                                         FrameSize frame, FrameRange frames);
}  // namespace velmora::edit
