#pragma once
#include "cloud/cloud_client.h"
#include "db/pool.h"

#include <optional>
#include <string_view>

namespace velmora::settings {
// A client of the cloud service at the stored "server_base_url" (empty when none is stored),
// pausing between a download's attempts as "download_retry_pauses_ms" says.
CloudClient cloud_client(db::Pool& pool);

// "download_retry_pauses_ms": milliseconds as a comma-separated list ("500,1000,2000"; "" for
// no further attempt), at most 10 pauses of at most 60 s each; none for any other text.
std::optional<std::vector<std::chrono::milliseconds>> parse_retry_pauses(std::string_view text);
}  // namespace velmora::settings
