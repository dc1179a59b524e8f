#pragma once
// Preset voices and the espeak-ng voice that speaks for each voice id.
#include "records.h"

#include <nlohmann/json.hpp>
#include <string>

namespace devcloud {

nlohmann::json preset_voices();

// The espeak-ng voice for a preset or for one of the user's active clones; refuses ("E_PARAM")
// unknown voices and clones still training or failed.
std::string espeak_voice_for(const State& st, const std::string& user_id, const std::string& voice_id);

// One status read of a clone: a training clone becomes active after `reads_to_active` reads.
void advance_clone(Voice& v, int reads_to_active);

nlohmann::json clone_view(const Voice& v);

}  // namespace devcloud
