/*
 * Turns a request into a price in credits and a pack size into its bonus, using only the constant
 * tables and no other state.
 */
#include "pricing.h"

#include <algorithm>
#include <cctype>

namespace devcloud::pricing {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int64_t per_second(std::string_view resolution) {
    const std::string r = lower(resolution);
    for (const auto& rate : kVideoRates)
        if (rate.resolution == r) return rate.credits_per_second;
    // Reached only when nothing matched; 0 is left for a table without the default row.
    for (const auto& rate : kVideoRates)
        if (rate.resolution == kDefaultResolution) return rate.credits_per_second;
    return 0;
}

}  // namespace

int64_t video_seconds(int64_t requested) { return requested > 0 ? requested : kDefaultVideoSeconds; }

std::optional<int64_t> price(const Request& r) {
    // Ten seconds at "1080P" cost 10 * 160 = 1600 credits.
    if (r.kind == "video") return video_seconds(r.duration_s) * per_second(r.resolution);
    if (r.kind == "image") return std::max<int64_t>(r.n, 1) * (r.quality == "hd" ? kImageHd : kImageStandard);
    if (r.kind == "tts") return std::max<int64_t>(r.chars, 0) * kTtsPerChar;
    if (r.kind == "voice_clone") return kVoiceClone;
    if (r.kind == "llm") return kLlmCall;
    return std::nullopt;
}

int64_t bonus_for(int64_t credits) {
    // Rows must run from the highest minimum down, since the first match wins: 12000 credits earn
    // 15 %, or 1800. The division rounds down.
    for (const auto& b : kPackBonuses)
        if (credits >= b.min_credits) return credits * b.percent / 100;
    return 0;
}

}  // namespace devcloud::pricing
