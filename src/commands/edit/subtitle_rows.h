#pragma once
#include "commands/edit/timeline.h"

#include <string>
#include <vector>

namespace velmora::edit {
// One subtitle clip to write: where it starts on the timeline, how long it shows, its text.
struct SubtitleCue {
    double start = 0, length = 0;
    std::string text;
};

// The track subtitles go on: the first track of kind "subtitle", else one past the highest
// track, else 0.
int64_t subtitle_track_index(const std::vector<EditTrack>& tracks);

// Replaces the project's subtitle clips with the cues in one transaction (the track row is
// made when missing), so a failure keeps the old subtitles.
void replace_subtitles(db::Pool& pool, const std::string& project_id, int64_t track,
                       const std::vector<SubtitleCue>& cues);
}  // namespace velmora::edit
