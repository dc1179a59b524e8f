#pragma once
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The request snapshot stored as JSON text in gen_task.request.
struct TaskRequest {
    std::string prompt;
    std::vector<std::string> ref_paths;
    int64_t duration_s = 0;
    std::string resolution, ratio;
    int64_t n = 0;
    std::string quality, first_frame, project_id;
    std::optional<std::string> episode_id, shot_id, asset_id;

    // Compact text with all twelve members in their order, absent ids as null.
    std::string to_text() const;
    // Strict reading: repeated members, a missing prompt or project_id, null for a required
    // member or a wrong type refuse the text (none).
    static std::optional<TaskRequest> parse(const std::string& text);
};

}  // namespace velmora
