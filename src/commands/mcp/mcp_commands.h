#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "core/mcp_state.h"

#include <optional>

namespace velmora {

namespace mcp {
OJson status_json(bool running, uint16_t port);
}

OJson mcp_status(McpState& mcp);
OJson mcp_stop(McpState& mcp);
OJson mcp_start(const AppHandle& handle, AppState& app, McpState& mcp, std::optional<uint16_t> port);

}  // namespace velmora
