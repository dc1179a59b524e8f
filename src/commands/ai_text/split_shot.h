#pragma once
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One shot as the model proposes it; names refer to the project's assets.
struct SplitShot {
    int64_t scene_no = 0;
    int64_t duration_s = 0;
    std::vector<std::string> characters;
    std::string scene;
    std::vector<std::string> props;
    std::string action;
    std::string dialogue;

    // None when a member has the wrong type or the value is no record at all.
    static std::optional<SplitShot> read(const Json& v);

    // The proposed length when it lies in 5..15 s, else one estimated from the dialogue at
    // 3.5 spoken characters a second plus 2 s, within the same bounds.
    int64_t duration() const;
};

}  // namespace velmora
