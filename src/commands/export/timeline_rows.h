#pragma once
#include "app/app_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::export_ {

// One shot of an episode as the SubRip and FCPXML exports see it.
struct TimelineRow {
    int64_t scene_no = 0;
    int64_t shot_no = 0;
    int64_t duration_s = 0;  // planned whole seconds
    std::optional<std::string> dialogue;
    std::optional<std::string> file_path;  // the selected take's stored path, when there is one
};

struct EpisodeTimeline {
    int64_t episode_no = 0;
    std::string project_title;
    std::vector<TimelineRow> rows;  // in shot board order
};

// The episode's number, its project's title and its shots; "E_NOT_FOUND" "episode".
EpisodeTimeline timeline_rows(AppState& app, const std::string& episode_id);

}  // namespace velmora::export_
