/*
 * Answers Model Context Protocol messages that arrive already parsed. handle() classifies a
 * message, and a request goes through dispatch() to a result or a thrown error, which handle()
 * turns into an error response with the same id. A tool call is registered in in_flight_ through a
 * guard held while the tool runs, under a key made of its session and request id. A cancelled
 * notification builds the same key to reach it, so it has to be handled on another thread while
 * the call is still running.
 */
#include "mcp_server.h"

#include "jsonrpc.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace mcp {
namespace {

using nlohmann::json;

constexpr const char* kServerName = "velmora-mcp";
constexpr const char* kInstructions =
    "Velmora's cloud generation for the signed-in Velmora account: images, videos and speech. "
    "Generated files are saved in the server's working directory and their paths returned.";

// dump() keeps the JSON types apart: the number 7 gives 7 and the string "7" keeps its quotes, so
// the two never share a key. It also escapes line breaks, so the last one in the key is the
// separator.
std::string call_key(const std::string& session_id, const json& request_id) {
    return session_id + "\n" + request_id.dump();
}

json initialize_result(const json& params) {
    const auto& versions = McpServer::protocol_versions();
    // A missing, non-string or unknown version is no error: the client is then offered the newest
    // revision, while one that asks for "2024-11-05" gets that back.
    std::string version = versions.front();
    if (params.is_object() && params.contains("protocolVersion") && params["protocolVersion"].is_string()) {
        const std::string asked = params["protocolVersion"];
        if (std::find(versions.begin(), versions.end(), asked) != versions.end()) version = asked;
    }
    return {{"protocolVersion", version},
            {"capabilities", {{"tools", json::object()}}},
            {"serverInfo", {{"name", kServerName}, {"version", VELMORA_MCP_VERSION}}},
            {"instructions", kInstructions}};
}

}  // namespace

const std::vector<std::string>& McpServer::protocol_versions() {
    static const std::vector<std::string> versions = {"2025-06-18", "2025-03-26", "2024-11-05"};
    return versions;
}

bool McpServer::is_initialize(const json& message) {
    return message.is_object() && message.contains("id") && message.value("method", json()) == "initialize";
}

std::optional<json> McpServer::handle(const json& message, const CallScope& scope) {
    const jsonrpc::Kind kind = jsonrpc::classify(message);
    if (kind == jsonrpc::Kind::Invalid)
        return jsonrpc::error(jsonrpc::reply_id(message), jsonrpc::kInvalidRequest, "invalid JSON-RPC 2.0 message");
    if (kind == jsonrpc::Kind::Response) return std::nullopt;  // this server sends no requests
    const std::string method = message["method"];
    // Only missing params become an empty object; an explicit null or an array passes through, so
    // the code that reads them tests the type first.
    const json params = message.contains("params") ? message["params"] : json::object();
    if (kind == jsonrpc::Kind::Notification) {
        on_notification(method, params, scope);
        return std::nullopt;
    }
    const json& id = message["id"];
    // jsonrpc::Error is itself a std::exception, so its handler comes first; in the other order
    // its code would be lost to kInternalError.
    try {
        return jsonrpc::result(id, dispatch(method, id, params, scope));
    } catch (const jsonrpc::Error& e) {
        return jsonrpc::error(id, e.code(), e.what());
    } catch (const std::exception& e) {
        return jsonrpc::error(id, jsonrpc::kInternalError, std::string("internal error: ") + e.what());
    }
}

json McpServer::dispatch(const std::string& method, const json& id, const json& params, const CallScope& scope) {
    if (method == "initialize") return initialize_result(params);
    if (method == "ping") return json::object();
    if (method == "tools/list") return {{"tools", tools_.listing()}};
    if (method == "tools/call") return call_tool(id, params, scope);
    throw jsonrpc::Error(jsonrpc::kMethodNotFound, "method not found: " + method);
}

json McpServer::call_tool(const json& id, const json& params, const CallScope& scope) {
    if (!params.is_object() || !params.contains("name") || !params["name"].is_string())
        throw jsonrpc::Error(jsonrpc::kInvalidParams, "tools/call needs the tool's \"name\"");
    const std::string name = params["name"];
    const Tool* tool = tools_.find(name);
    if (!tool) throw jsonrpc::Error(jsonrpc::kInvalidParams, "unknown tool: " + name);

    CallContext::ProgressSink progress;
    const json meta = params.value("_meta", json::object());
    if (scope.notify && meta.is_object() && meta.contains("progressToken")) {
        // Copies of the sink share this one counter, so progress keeps rising over the call: the
        // first message carries 1, the next 2.
        auto count = std::make_shared<std::atomic<int>>(0);
        progress = [notify = scope.notify, token = meta["progressToken"], count](const std::string& text) {
            notify(jsonrpc::notification("notifications/progress",
                                         {{"progressToken", token}, {"progress", ++*count}, {"message", text}}));
        };
    }
    // The guard outlives ctx, which is built on its cancellation; both last until the tool has
    // returned or thrown.
    const InFlightCalls::Guard guard(in_flight_, call_key(scope.session_id, id));
    const CallContext ctx(guard.cancellation(), std::move(progress));
    return tools_.call(*tool, params.value("arguments", json::object()), ctx);
}

void McpServer::on_notification(const std::string& method, const json& params, const CallScope& scope) {
    if (method == "notifications/cancelled" && params.is_object() && params.contains("requestId"))
        in_flight_.cancel(call_key(scope.session_id, params["requestId"]));
    // notifications/initialized and any other notification need nothing from this server.
}

}  // namespace mcp
