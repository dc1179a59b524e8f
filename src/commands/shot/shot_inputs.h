#pragma once
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// The patch of shot_update: absent or null members keep their columns.
struct ShotUpdate {
    std::optional<int64_t> scene_no, duration_s;
    std::optional<std::string> action_prompt, dialogue, gen_mode;
    static ShotUpdate read_json(const Json& v);
};

// One asset picked for a shot, with the key of the variant it shows.
struct ShotAssetPick {
    std::string asset_id;
    std::optional<std::string> variant_key;
    static ShotAssetPick read_json(const Json& v);
};

}  // namespace velmora
