#pragma once
#include <cstdint>
#include <string>

namespace devcloud {

int64_t now_ms();
// "2024-05-01T12:34:56Z" (UTC).
std::string iso_utc(int64_t ms);
// "2024-05-01" (UTC day of the instant).
std::string day_utc(int64_t ms);

constexpr int64_t kDayMs = 86'400'000;

}  // namespace devcloud
