#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "services/cloud_settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// Signing in and out, the account's status, and the account's usage and cost estimates.
// The signed-in state is the stored token pair.
namespace auth {
inline CloudClient client(AppState& app) { return settings::cloud_client(*app.pool); }
// This installation's device fingerprint ("device_id"), made and stored on first use.
std::string device_id(AppState& app);
// "<host> (linux)": $HOSTNAME as it is, else the trimmed output of `hostname`.
std::string device_name();
}  // namespace auth

OJson auth_login(AppState& app, const std::string& email, const std::string& password);
OJson auth_register(AppState& app, const std::string& email, const std::string& password,
                    const std::optional<std::string>& nickname);
OJson auth_status(AppState& app);
OJson auth_logout(AppState& app);
OJson auth_forgot(AppState& app, const std::string& email);
OJson auth_reset(AppState& app, const std::string& email, const std::string& code, const std::string& new_password);

OJson ai_usage_summary(AppState& app, std::optional<int64_t> days);
OJson ai_estimate(AppState& app, const std::string& kind, std::optional<int64_t> duration_s,
                  const std::optional<std::string>& resolution, std::optional<int64_t> n, std::optional<int64_t> chars,
                  const std::optional<std::string>& quality);

}  // namespace velmora
