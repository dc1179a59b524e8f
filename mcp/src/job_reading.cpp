/*
 * Chooses which service and account to ask about a job from the homes the ledger holds for its id.
 * With no home, the client asks as it stands; with homes only at other services, the read fails
 * before any request. Otherwise the request goes out under the recorded account, and a "not found"
 * is checked against the account signed in now.
 */
#include "job_reading.h"

#include "job_runner.h"
#include "tool_failure.h"

#include <algorithm>

namespace mcp {
namespace {

// The second members are equally empty, so only the addresses can tell the two apart.
bool same_service(const std::string& a, const std::string& b) { return velmora::same_sign_in({a, {}}, {b, {}}); }

std::string posted_where(const std::string& id, const JobHome& home) {
    return "job " + id + " was posted at the service " + home.service +
           (home.account.known() ? " with the account " + home.account.name() : "");
}

}  // namespace

nlohmann::json read_job(const CloudClient& cloud, const JobLedger& ledger, const std::string& id) {
    const std::vector<JobHome> homes = ledger.homes(id);
    if (homes.empty()) return cloud.get(job_path(id));
    // The latest job of that id at this service, else the latest anywhere.
    const auto here = std::find_if(homes.rbegin(), homes.rend(),
                                   [&](const JobHome& home) { return same_service(home.service, cloud.service()); });
    // homes is not empty here, so back() is valid. With homes X, Y and this service X, the search
    // from the back passes Y and settles on X.
    if (here == homes.rend())
        throw ToolFailure("E_OTHER_SERVICE", posted_where(id, homes.back()) + ", not at " + cloud.service() +
                                                 " that this MCP server serves, so it was not asked there: set "
                                                 "Velmora's cloud service address to " +
                                                 homes.back().service +
                                                 ", restart the MCP server from Velmora's MCP panel and read it "
                                                 "with get_job again");
    if (!here->account.known()) return cloud.get(job_path(id));
    try {
        return cloud.speaking_for(here->account).get(job_path(id));
    } catch (const ToolFailure& e) {
        if (e.code() != "E_NOT_FOUND") throw;
        // Another account's "not found" says nothing of the job.
        const Account now = signed_in_account(cloud);
        // The bare throw passes the original "not found" on unchanged: the owning account itself
        // gave it.
        if (velmora::same_account(here->account, now)) throw;
        throw ToolFailure("E_OTHER_ACCOUNT", posted_where(id, *here) + ", and Velmora is signed in to " + now.name() +
                                                 ": sign in to " + here->account.name() +
                                                 " in Velmora and read it with get_job again");
    }
}

}  // namespace mcp
