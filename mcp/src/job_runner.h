#pragma once
// Runs one generation job at the cloud service: posts it, then polls it (5 s, growing by half
// up to 30 s between polls) until it ends, the time limit passes or the call is cancelled.
#include "call_context.h"
#include "cloud_client.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mcp {

struct FinishedJob {
    std::string id;
    nlohmann::json state;  // the service's last reply: "status" "succeeded", "result", ...
};

// ToolFailure: the post's error (the service's code), "E_SERVER" for a reply without a usable
// id, the job's own error code ("E_PROVIDER" when it gives none) when it fails or is canceled at
// the service, "E_TIMEOUT", "E_CANCELED". A poll that meets "E_NETWORK" is retried.
FinishedJob run_job(const CloudClient& cloud, const nlohmann::json& body, std::chrono::milliseconds time_limit,
                    const CallContext& ctx);

// Ids are put into the request path unchanged, so only plain URL-safe ones are used.
bool is_safe_job_id(std::string_view id);

std::string job_path(const std::string& id);

}  // namespace mcp
