#pragma once
// The Model Context Protocol methods of this server, independent of the HTTP transport:
// initialize (version negotiation), ping, tools/list, tools/call, and the cancellation
// notification.
#include "in_flight_calls.h"
#include "tool_catalog.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mcp {

// Where one message came from and how to send notifications back while it is handled.
struct CallScope {
    std::string session_id;
    // Sends a server-to-client message before the response; empty when the transport answers
    // with one JSON document only.
    std::function<void(const nlohmann::json&)> notify;
};

class McpServer {
public:
    explicit McpServer(const ToolCatalog& tools) : tools_(tools) {}

    // The response to a request; none for a notification or a response from the client.
    std::optional<nlohmann::json> handle(const nlohmann::json& message, const CallScope& scope);

    // Stops every running tool call (shutdown).
    void cancel_all() { in_flight_.cancel_all(); }

    // Protocol revisions this server speaks, newest first.
    static const std::vector<std::string>& protocol_versions();
    // An initialize request (with an id: it always gets a response).
    static bool is_initialize(const nlohmann::json& message);

private:
    nlohmann::json dispatch(const std::string& method, const nlohmann::json& id, const nlohmann::json& params,
                            const CallScope& scope);
    nlohmann::json call_tool(const nlohmann::json& id, const nlohmann::json& params, const CallScope& scope);
    void on_notification(const std::string& method, const nlohmann::json& params, const CallScope& scope);

    const ToolCatalog& tools_;
    InFlightCalls in_flight_;
};

}  // namespace mcp
