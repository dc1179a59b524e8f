/*
 * Appends one JSON line per job to a file in the working directory and finds entries again by
 * scanning that file from its start. Nothing is cached, so homes also sees what earlier runs
 * wrote, in the order it was recorded. An empty path, left when no directory is given, turns both
 * operations off.
 */
#include "job_ledger.h"

#include "core/json_depth.h"
#include "reply_fields.h"
#include "tool_failure.h"
#include "wire_json.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace mcp {
namespace {

constexpr const char* kLedgerName = ".velmora-jobs.jsonl";

}  // namespace

JobLedger::JobLedger(const std::filesystem::path& workdir) {
    if (!workdir.empty()) file_ = workdir / kLedgerName;
}

void JobLedger::record(const std::string& id, const JobHome& home) const {
    if (file_.empty()) return;
    // Led by a line end too, so that an entry never continues a line cut short.
    const std::string line = "\n" +
                             to_wire({{"id", id},
                                      {"service", home.service},
                                      {"account_id", home.account.id},
                                      {"account_email", home.account.email}}) +
                             "\n";
    // O_APPEND puts each write at the file's current end; the mode counts only when this call
    // creates the file.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    if (written) {
        ssize_t n = 0;
        while ((n = ::write(fd, line.data(), line.size())) < 0 && errno == EINTR) {}
        // A partial write counts as a failure and is not continued, since the remainder could land
        // after another call's entry.
        written = n == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    }
    // Saved first because close may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!written)
        throw ToolFailure("E_IO", "cannot note job " + id + " in " + file_.string() + ": " + std::strerror(error));
}

std::vector<JobHome> JobLedger::homes(const std::string& id) const {
    std::vector<JobHome> found;
    if (file_.empty()) return found;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json entry = velmora::parse_json_bounded(line);
        if (text_member(entry, "id") != id) continue;
        found.push_back(
            {text_member(entry, "service"), {text_member(entry, "account_id"), text_member(entry, "account_email")}});
    }
    return found;
}

}  // namespace mcp
