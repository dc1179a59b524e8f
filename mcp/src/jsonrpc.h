#pragma once
// JSON-RPC 2.0 message shapes as the Model Context Protocol uses them.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace mcp::jsonrpc {

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
// Transport-level refusals (no session, forbidden origin): the SDKs' server error code.
inline constexpr int kServerError = -32000;

// A request that gets an error response instead of a result.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

enum class Kind { Request, Notification, Response, Invalid };

Kind classify(const nlohmann::json& message);

// The id to answer an invalid message with: its own when usable, else null.
nlohmann::json reply_id(const nlohmann::json& message);

nlohmann::json result(const nlohmann::json& id, nlohmann::json value);
nlohmann::json error(const nlohmann::json& id, int code, const std::string& message);
nlohmann::json notification(const std::string& method, nlohmann::json params);

}  // namespace mcp::jsonrpc
