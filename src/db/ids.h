#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::db {
// A new UUID version 7, hyphenated lower case; strictly increasing within the process.
std::string new_id();
// Whether text has the form of an id that new_id() makes (36 characters of lower-case hex digits
// and hyphens), as the names of the program's own files start.
bool looks_like_id(std::string_view text);
// Milliseconds since the Unix epoch by the wall clock; 0 before the epoch.
int64_t now_ms();
}  // namespace velmora::db
