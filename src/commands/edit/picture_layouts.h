#pragma once
#include "commands/edit/overlays.h"
#include "commands/edit/render_plan.h"
#include "commands/edit/timeline.h"

#include <optional>
#include <string>
#include <vector>

// The two ways a render puts the media clips' pictures together into "[base]", on the
// output's frame grid. Both give the same frames.
namespace velmora::edit {

// A picture shows from its start on the timeline until `to`: its end, or later while the clip
// after it fades in over its last frame; it fades in itself over its first `lead` seconds.
struct PlacedPicture {
    size_t clip;
    double lead, from, to;
};

// Every picture on a black canvas as long as the timeline, one overlay per clip while it
// shows (an overlay holds a finished input's last frame). Takes any timeline. `sound` holds
// each clip's sound chain (or nothing), written after its picture's chain.
void stack_pictures(FilterGraph& graph, const std::vector<EditClip>& media, const std::vector<PlacedPicture>& pictures,
                    const std::vector<std::string>& sound, FrameSize frame, const std::string& duration);

// The same frames joined one stretch after another: each stretch is a clip's frames (its
// last one held), black, or a clip's first frames fading in over another's. Each picture is
// decoded once and shared among the stretches it shows in; none when those are not
// consecutive (it would have to be decoded twice or held in memory) or when a frame has
// more than two layers.
std::optional<std::string> join_pictures(const std::vector<EditClip>& media, const std::vector<PlacedPicture>& pictures,
                                         FrameSize frame, const std::string& duration);
}  // namespace velmora::edit
