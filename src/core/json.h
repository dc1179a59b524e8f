#pragma once
#include <nlohmann/json.hpp>

namespace velmora {

// Records and results keep their declared member order; generic values (free JSON stored
// in text columns, request bodies) keep their members sorted by name.
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// Compact text of a generic value: no white space, members in ascending byte order.
inline std::string compact(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace velmora
