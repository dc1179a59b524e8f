#pragma once
// Reading members of the service's replies, which may lack them or hold another type.
#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

// The text member `key` of `v`; "" when there is none.
inline std::string text_member(const nlohmann::json& v, const char* key) {
    return v.is_object() && v.contains(key) && v[key].is_string() ? v[key].get<std::string>() : "";
}

}  // namespace mcp
