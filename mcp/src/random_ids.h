#pragma once
// Identifiers from the system's cryptographic random source: session ids must not be guessable.
#include <string>

namespace mcp {

// 32 lower-case hex digits (128 random bits).
std::string random_hex_id();

// A UUID version 7 text: time-ordered, so ids sort by creation like the workbench's own.
std::string new_uuid_v7();

}  // namespace mcp
