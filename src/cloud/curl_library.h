#pragma once
#include "modules/http/curl_api.h"

namespace velmora::cloud {
// libcurl, loaded and initialised once on first use. Throws AppError "E_NETWORK" naming
// the module when it cannot be loaded.
const VelmoraCurlApi& curl_library();
}  // namespace velmora::cloud
