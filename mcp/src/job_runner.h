#pragma once
// Runs one generation job at the cloud service: learns the account it is posted under, posts it
// (once: a post is never repeated), notes where it is (the ledger), then polls it (5 s, growing by
// half up to 30 s between polls) until it ends, the time limit passes or the call is cancelled.
// Polls ride out passing failures (a lost connection, an answer of 500 or more or 429, a refusal
// not in the service's own words, a renewal of the sign-in that failed for such a reason), and a
// job that its account's sign-in no longer reaches (Velmora signed out, or signed in to another
// account) is waited for until that account's sign-in is handed over again. Polls that meet
// nothing but refusals not in the service's own words (something in front of it answers in its
// place) end the call once they have for a bound, keeping the job.
#include "call_context.h"
#include "cloud_client.h"
#include "job_bounds.h"
#include "job_ledger.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mcp {

struct FinishedJob {
    std::string id;
    JobHome home;
    nlohmann::json state;  // the service's last reply: "status" "succeeded", "result", ...
};

// ToolFailure: the post's error (the service's code; told as possibly accepted and charged when
// its answer was lost after it left), "E_SERVER" for a reply without a usable id, the job's own
// error code ("E_PROVIDER" when it gives none) when it fails or is canceled at the service,
// "E_NOT_FOUND" when the account that posted it no longer has it, "E_TIMEOUT", "E_SERVER" once
// the polls met only answers not the service's own for the bound, "E_CANCELED", or a poll's
// failure that may not pass. Each failure after the post names the job, its service and account.
FinishedJob run_job(const CloudClient& cloud, const nlohmann::json& body, const JobBounds& bounds,
                    const JobLedger& ledger, const CallContext& ctx);

// What an agent is told of a posted job whose call ends without its result: where it stays, to
// read it with get_job (signed in to its account first, when the job waits for that account:
// `away`) and not to generate it again.
std::string left_to_get_job(const std::string& id, const JobHome& home, bool away = false);

// Ids are put into the request path unchanged, so only plain URL-safe ones are used.
bool is_safe_job_id(std::string_view id);

std::string job_path(const std::string& id);

}  // namespace mcp
