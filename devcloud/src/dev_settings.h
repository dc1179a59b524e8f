#pragma once
// Behaviour switches that tests change through the control routes. Not persisted: a restart
// returns to the defaults.
#include "records.h"

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devcloud {

struct DevSettings {
    // Refresh tokens: "static" (never rotated), "rotate" (old one dies on use) or "grace"
    // (old one keeps working for refresh_grace_ms after use).
    std::string refresh_mode = "static";
    int64_t refresh_grace_ms = 10'000;
    int64_t access_ttl_ms = 2 * 3600 * 1000;

    std::deque<nlohmann::json> llm_replies;    // scripted completions, consumed first
    bool llm_fence = false;                    // wrap canned JSON replies in a ```json fence
    int64_t llm_daily_quota = -1;              // calls per user and UTC day; < 0: unlimited
    std::map<std::string, int64_t> llm_calls;  // "<user>|<day>" -> count

    std::deque<nlohmann::json> asr_replies;  // each the value of "cues" for one recognition

    JobPlan job_defaults;
    std::deque<nlohmann::json> job_outcomes;  // scripted outcomes, consumed at job POST

    bool payment_down = false;
    bool provider_unconfigured = false;
    int voice_reads_to_active = 2;
    std::optional<nlohmann::json> health;  // {"status", "body" | "raw"} replacing {"ok": true}
    std::string tts_audio = "normal";      // normal | missing | number | unpadded

    std::vector<nlohmann::json> outbox;  // password reset mails: {"email","code","sent_at"}
};

DevSettings default_dev_settings(bool test_controls);

}  // namespace devcloud
