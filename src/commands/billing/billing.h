#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "services/cloud_settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// The account's orders of credits; each command relays the service's reply.
namespace billing {
inline CloudClient client(AppState& app) { return settings::cloud_client(*app.pool); }
}  // namespace billing

OJson orders_list(AppState& app);
OJson order_get(AppState& app, const std::string& order_id);
OJson order_pay(AppState& app, const std::string& order_id);
OJson order_pay_mock(AppState& app, const std::string& order_id);
OJson order_create_credits(AppState& app, int64_t credits, const std::optional<std::string>& provider);

}  // namespace velmora
