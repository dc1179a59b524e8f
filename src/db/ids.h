#pragma once
#include <cstdint>
#include <string>

namespace velmora::db {
// A new UUID version 7, hyphenated lower case; strictly increasing within the process.
std::string new_id();
// Milliseconds since the Unix epoch by the wall clock; 0 before the epoch.
int64_t now_ms();
}  // namespace velmora::db
