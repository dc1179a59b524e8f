#pragma once
#include <cinttypes>
#include <cstdio>
#include <string>

namespace velmora::shot {
// A shot's sort key: its number with at least six digits, zero-padded ("000042").
inline std::string order_key(int64_t shot_no) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06" PRId64, shot_no);
    return buf;
}
}  // namespace velmora::shot
