#include "cloud/cloud_client.h"
#include "commands/settings/settings_commands.h"

OJson settings_test_connection(AppState& app) {
    const Json health = CloudClient::from_settings(*app.pool).anon("GET", "/healthz");
    const bool ok = health.is_object() && health.value("ok", Json()) == Json(true);
    if (!ok) throw AppError("E_CONNECT", "server unhealthy");
    return nullptr;
}

OJson ai_models(AppState& app) { return CloudClient::from_settings(*app.pool).authed("GET", "/v1/ai/models"); }
