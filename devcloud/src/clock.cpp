/*
 * Reads the system clock as milliseconds since the Unix epoch and turns such instants into UTC
 * text, both formats going through one helper.
 */
#include "clock.h"

#include <chrono>
#include <ctime>

namespace devcloud {
namespace {

std::string format_utc(int64_t ms, const char* fmt) {
    // Whole seconds only: 1999 ms becomes 1, cut rather than rounded.
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[40];
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

}  // namespace

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso_utc(int64_t ms) { return format_utc(ms, "%Y-%m-%dT%H:%M:%SZ"); }

std::string day_utc(int64_t ms) { return format_utc(ms, "%Y-%m-%d"); }

}  // namespace devcloud
