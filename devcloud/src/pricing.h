#pragma once
// The one price table of the service. Estimates quote it and every charge debits it, so what
// the app shows as affordable is exactly what the service accepts. Documented in README.md.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devcloud::pricing {

struct VideoRate {
    std::string_view resolution;
    int64_t credits_per_second;
};

// Video: per second of requested duration, by resolution (case-insensitive); an unknown or empty
// resolution is priced as 720p.
inline constexpr VideoRate kVideoRates[] = {{"480p", 60}, {"720p", 100}, {"1080p", 160}, {"2k", 240}, {"4k", 320}};
inline constexpr std::string_view kDefaultResolution = "720p";
// A video asked for with no positive duration is made (and priced) this long.
inline constexpr int64_t kDefaultVideoSeconds = 5;

// Images: per image, max(n, 1) images; quality "hd" costs more, anything else is "standard".
inline constexpr int64_t kImageStandard = 10;
inline constexpr int64_t kImageHd = 20;

inline constexpr int64_t kTtsPerChar = 1;    // per Unicode character of the text
inline constexpr int64_t kVoiceClone = 500;  // per clone
inline constexpr int64_t kLlmCall = 1;       // per completion
inline constexpr int64_t kSpeechRecognition = 0;

// Credit packs: an order of at least `min_credits` base credits earns `percent` % bonus.
struct PackBonus {
    int64_t min_credits;
    int percent;
};
inline constexpr PackBonus kPackBonuses[] = {{100000, 25}, {50000, 20}, {10000, 15}, {5000, 10}, {2000, 5}, {0, 0}};

struct Request {
    std::string kind;  // video | image | tts | voice_clone | llm
    int64_t duration_s = 0, n = 0, chars = 0;
    std::string resolution, quality;
};

// nullopt for a kind the table does not know.
std::optional<int64_t> price(const Request& r);

int64_t video_seconds(int64_t requested);
int64_t bonus_for(int64_t credits);

}  // namespace devcloud::pricing
