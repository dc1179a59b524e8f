#pragma once
// Which service and account each job this server posted belongs to, kept in the working
// directory across restarts: a job id means something only at its own service, and another
// service may hand out the same id. Each entry is one JSON line appended in a single write and
// flushed, so entries from parallel calls never mix and a line cut short by a crash is skipped.
#include "account.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mcp {

// Where a job is: the service (as velmora::service_address writes it) and the account that
// posted it (not known when the service could not tell before posting).
struct JobHome {
    std::string service;
    Account account;
};

class JobLedger {
public:
    // The ledger of the working directory `workdir` (nothing is kept when it is "").
    explicit JobLedger(const std::filesystem::path& workdir);

    // Notes a posted job. ToolFailure "E_IO" when the entry cannot be written.
    void record(const std::string& id, const JobHome& home) const;
    // Every home noted for `id`, oldest first; none for a job posted elsewhere.
    std::vector<JobHome> homes(const std::string& id) const;

private:
    std::filesystem::path file_;
};

}  // namespace mcp
