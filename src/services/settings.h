#pragma once
#include "db/pool.h"

#include <map>
#include <optional>
#include <span>
#include <string>

namespace velmora::settings {
// The cloud service's API base URL built into this executable.
const char* builtin_server_base_url();

// The stored value, else the built-in default of "server_base_url", "resolution" or "concurrency".
std::optional<std::string> get(db::Pool& pool, const std::string& key);
// The same for several keys in one query; a key with neither a value nor a default is absent.
std::map<std::string, std::string> get_many(db::Pool& pool, std::span<const char* const> keys);
void set(db::Pool& pool, const std::string& key, const std::string& value);
// Never fails: a missing value or a database error gives the caller's default.
std::string get_or(db::Pool& pool, const std::string& key, const std::string& fallback);

// "concurrency" as start-up reads it: an unsigned decimal with an optional "+", else 1;
// clamped to 1..64 so a huge stored number cannot exhaust the machine.
unsigned parse_concurrency(const std::string& text);
}  // namespace velmora::settings
