/*
 * Asks the cloud service, through a client built on each call from the pool, for its health and
 * its model catalogue.
 */
#include "commands/settings/settings_commands.h"
#include "services/cloud_settings.h"

namespace velmora {

OJson settings_test_connection(AppState& app) {
    const Json health = settings::cloud_client(*app.pool).anon("GET", "/healthz");
    // Only the JSON boolean true passes: a missing "ok", the text "true" or a non-object reply
    // counts as unhealthy.
    const bool ok = health.is_object() && health.value("ok", Json()) == Json(true);
    if (!ok) throw AppError("E_CONNECT", "server unhealthy");
    return nullptr;
}

OJson ai_models(AppState& app) { return settings::cloud_client(*app.pool).authed("GET", "/v1/ai/models"); }

}  // namespace velmora
