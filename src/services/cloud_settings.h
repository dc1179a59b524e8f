#pragma once
#include "cloud/cloud_client.h"
#include "db/pool.h"

namespace velmora::settings {
// A client of the cloud service at the stored "server_base_url" (empty when none is stored).
CloudClient cloud_client(db::Pool& pool);
}  // namespace velmora::settings
