#pragma once
// Runs one generation job at the cloud service: learns the account it is posted under, posts it
// (once: a post is never repeated), then polls it (5 s, growing by half up to 30 s between polls)
// until it ends, the time limit passes or the call is cancelled. Polls ride out passing failures
// (a lost connection, an answer of 500 or more or 429, a renewal of the sign-in that failed for
// such a reason), and a job that its account's sign-in no longer reaches (Velmora signed out, or
// signed in to another account) is waited for until that account's sign-in is handed over again.
#include "account.h"
#include "call_context.h"
#include "cloud_client.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mcp {

struct FinishedJob {
    std::string id;
    nlohmann::json state;  // the service's last reply: "status" "succeeded", "result", ...
};

// ToolFailure: the post's error (the service's code; told as possibly accepted and charged when its
// answer was lost after it left), "E_SERVER" for a reply without a usable
// id, the job's own error code ("E_PROVIDER" when it gives none) when it fails or is canceled at
// the service, "E_NOT_FOUND" when the account that posted it no longer has it, "E_TIMEOUT",
// "E_CANCELED", or a poll's failure that may not pass. Each failure after the post names the job.
FinishedJob run_job(const CloudClient& cloud, const nlohmann::json& body, std::chrono::milliseconds time_limit,
                    const CallContext& ctx);

// What an agent is told of a posted job whose call ends without its result: to read it with
// get_job (signed in to `owner`, when the job waits for that account) and not to generate it again.
std::string left_to_get_job(const std::string& id, const std::optional<Account>& owner = std::nullopt);

// Ids are put into the request path unchanged, so only plain URL-safe ones are used.
bool is_safe_job_id(std::string_view id);

std::string job_path(const std::string& id);

}  // namespace mcp
