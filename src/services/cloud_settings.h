#pragma once
#include "cloud/cloud_client.h"
#include "db/pool.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace velmora::settings {
// A client of the cloud service at the stored "server_base_url" (empty when none is stored),
// pausing between a download's attempts as "download_retry_pauses_ms" says.
CloudClient cloud_client(db::Pool& pool);

// "download_retry_pauses_ms": milliseconds as a comma-separated list ("500,1000,2000"; "" for
// no further attempt), at most 10 pauses of at most 60 s each; none for any other text.
std::optional<std::vector<std::chrono::milliseconds>> parse_retry_pauses(std::string_view text);

// The pauses between reads of a running job: `first`, then each half as long again as the last,
// up to `ceiling`.
struct PollDelays {
    std::chrono::milliseconds first{5'000}, ceiling{30'000};
    std::chrono::milliseconds after(std::chrono::milliseconds delay) const;
    bool operator==(const PollDelays&) const = default;
};
// The stored "job_poll_delays_ms", else the product's 5 s up to 30 s.
PollDelays poll_delays(db::Pool& pool);
// "job_poll_delays_ms": the first delay and the ceiling in milliseconds ("5000,30000"), each from
// 1 ms to 60 s, the first no longer than the ceiling; none for any other text.
std::optional<PollDelays> parse_poll_delays(std::string_view text);

// How long a job's reads may meet nothing but refusals that are not the service's own before its
// run ends keeping the job: the stored "job_foreign_answer_limit_ms", else the product's 10 minutes.
std::chrono::milliseconds foreign_answer_limit(db::Pool& pool);
// "job_foreign_answer_limit_ms": milliseconds from 1 ms to one day; none for any other text.
std::optional<std::chrono::milliseconds> parse_foreign_answer_limit(std::string_view text);
}  // namespace velmora::settings
