#pragma once
#include "core/json.h"

#include <optional>
#include <string>

namespace velmora::asset {
// The stored extra as an object; text that is not one reads as no members.
Json extra_object(const std::optional<std::string>& text);

// The extra to store after a patch's `extra` over `stored`: an object changes only the members it
// names (one given as null is removed), so a member another writer stored meanwhile stays; any
// other value replaces the whole. Null when the patch gives none.
std::optional<std::string> patched_extra(const std::optional<std::string>& stored, const std::optional<Json>& patch);
}  // namespace velmora::asset
