/*
 * Lists the built-in voices, maps a voice id to the espeak voice that speaks for it, and moves
 * clones from training to active. Presets live in a constant table open to every user, while
 * clones come from the state and belong to one user.
 */
#include "voice_catalog.h"

#include "api_error.h"
#include "clock.h"

namespace devcloud {
namespace {

struct Preset {
    const char* id;
    const char* name;
    const char* gender;
    const char* tag;
    const char* status;  // "" = none given
    const char* espeak;
};

// Genders as a real catalogue mixes them: English words, a Chinese one, and none at all.
constexpr Preset kPresets[] = {
    {"zh_female_qingxin", "清新女声", "female", "温柔", "", "cmn+f3"},
    {"zh_male_chenwen", "沉稳男声", "male", "旁白", "", "cmn+m3"},
    {"zh_female_tianmei", "甜美少女", "女", "少女", "", "cmn+f4"},
    {"zh_neutral_narrator", "中性旁白", "", "旁白", "", "cmn"},
    {"zh_male_yangguang", "阳光少年", "male", "少年", "ready", "cmn+m1"},
};

}  // namespace

nlohmann::json preset_voices() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : kPresets) {
        nlohmann::json v = {{"id", p.id}, {"name", p.name}, {"gender", p.gender}, {"tag", p.tag}};
        // The key is left out entirely when the table has no status, so clients meet entries with
        // and without it.
        if (*p.status) v["status"] = p.status;
        out.push_back(v);
    }
    return out;
}

// Presets are searched first, so a preset id wins over a clone with the same id. Another user's
// clone gets the same error as an unknown id, which does not reveal that it exists.
std::string espeak_voice_for(const State& st, const std::string& user_id, const std::string& voice_id) {
    for (const auto& p : kPresets)
        if (voice_id == p.id) return p.espeak;
    auto it = st.voices.find(voice_id);
    if (it == st.voices.end() || it->second.user_id != user_id) throw param_error("unknown voice_type " + voice_id);
    if (it->second.status != "active") throw param_error("voice " + voice_id + " is " + it->second.status);
    // Every active clone speaks with this one voice.
    return "cmn+f2";
}

void advance_clone(Voice& v, int reads_to_active) {
    if (v.status != "training") return;
    // With reads starting at 0 and reads_to_active 3, two calls leave the clone in training and
    // the third makes it active.
    if (++v.reads >= reads_to_active) v.status = "active";
}

nlohmann::json clone_view(const Voice& v) {
    return {{"id", v.id}, {"name", v.name}, {"status", v.status}, {"created_at", iso_utc(v.created_ms)}};
}

}  // namespace devcloud
