#pragma once
#include "core/json.h"

#include <optional>
#include <string_view>

namespace velmora {

// Parses JSON text, refusing a member name repeated within one object (at any depth)
// and anything but white space after the value. None when the text is refused.
std::optional<Json> parse_json_strict(std::string_view text);

}  // namespace velmora
