#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "core/mcp_state.h"

#include <optional>

namespace velmora {

namespace mcp {
// "needs": what a running server lacks to go on serving the account (none: null).
OJson status_json(bool running, uint16_t port, McpState::Needs needs = McpState::Needs::nothing);
}  // namespace mcp

// `needs` is "restart" too while the running server's address differs from the "server_base_url" setting.
OJson mcp_status(AppState& app, McpState& mcp);
OJson mcp_stop(McpState& mcp);
OJson mcp_start(const AppHandle& handle, AppState& app, McpState& mcp, std::optional<uint16_t> port);

}  // namespace velmora
