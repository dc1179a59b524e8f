#include "services/cloud_settings.h"

#include "services/settings.h"

namespace velmora::settings {
CloudClient cloud_client(db::Pool& pool) { return CloudClient(get_or(pool, "server_base_url", "")); }
}  // namespace velmora::settings
