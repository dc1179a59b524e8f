#pragma once
// get_job's read of a job: a job this server posted is asked only at its own service and under its
// own account, never at another service that may have a job of the same id.
#include "cloud_client.h"
#include "job_ledger.h"

#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

// The service's state of job `id`. A job the ledger places at another service is not asked: ToolFailure
// "E_OTHER_SERVICE" naming where it is. One of this service is asked with its account's sign-in
// alone; its "not found" while Velmora is signed in to another account is "E_OTHER_ACCOUNT". A job
// posted elsewhere is asked at this service. Otherwise ToolFailure as CloudClient::get.
nlohmann::json read_job(const CloudClient& cloud, const JobLedger& ledger, const std::string& id);

}  // namespace mcp
