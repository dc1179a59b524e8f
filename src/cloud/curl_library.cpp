/*
 * Loads the HTTP module and initialises libcurl inside a static's initialiser: concurrent first
 * callers wait, and after a throw the next call tries again.
 */
#include "cloud/curl_library.h"

#include "core/program_files.h"

namespace velmora::cloud {
const VelmoraCurlApi& curl_library() {
    static const VelmoraCurlApi& api = []() -> const VelmoraCurlApi& {
        const auto& loaded =
            program_files::module_table<VelmoraCurlApi>("velmora-http.so", "velmora_curl_api", "E_NETWORK");
        loaded.global_init(CURL_GLOBAL_DEFAULT);
        return loaded;
    }();
    return api;
}
}  // namespace velmora::cloud
