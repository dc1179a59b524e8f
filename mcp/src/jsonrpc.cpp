/*
 * Sorts parsed JSON-RPC 2.0 messages into kinds and builds the responses and notifications that go
 * out; it keeps no state.
 */
#include "jsonrpc.h"

namespace mcp::jsonrpc {
namespace {

using nlohmann::json;

// MCP ids are strings or integers, never null.
bool usable_id(const json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

Kind classify(const json& m) {
    // The object test comes first because value() throws on any other JSON type; a missing version
    // reads as null and so fails the comparison.
    if (!m.is_object() || m.value("jsonrpc", json()) != "2.0") return Kind::Invalid;
    if (m.contains("method")) {
        if (!m["method"].is_string()) return Kind::Invalid;
        if (!m.contains("id")) return Kind::Notification;
        // An id that is present but null makes the message invalid, not a notification.
        return usable_id(m["id"]) ? Kind::Request : Kind::Invalid;
    }
    if (m.contains("id") && (m.contains("result") || m.contains("error"))) return Kind::Response;
    return Kind::Invalid;
}

json reply_id(const json& m) { return m.is_object() && m.contains("id") && usable_id(m["id"]) ? m["id"] : json(); }

json result(const json& id, json value) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(value)}}; }

json error(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json notification(const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace mcp::jsonrpc
