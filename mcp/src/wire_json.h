#pragma once
// JSON as text on the wire. Texts from the service or the client may hold invalid UTF-8; they
// are written with replacement characters instead of failing the whole reply.
#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

inline std::string to_wire(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mcp
