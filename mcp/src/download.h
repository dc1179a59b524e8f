#pragma once
// Fetches a result file (an absolute http(s) URL given by the service) into the working
// directory, streamed to disk. No token is sent: results are public URLs, possibly on another
// host that must not see the account's credentials.
#include "cancellation.h"
#include "workdir.h"

#include <filesystem>
#include <string>

namespace mcp {

// Saves the file as "<stem>.<ext>", ext read from its first bytes, `fallback_ext` when unknown.
// A download that fails for a passing reason is tried again after each of the shared pauses.
// ToolFailure "E_NETWORK" (transport failure or HTTP status of 400 and above), "E_IO",
// "E_CANCELED".
std::filesystem::path download_to(const Workdir& dir, const std::string& url, const std::string& stem,
                                  const std::string& fallback_ext, const Cancellation& cancellation);

}  // namespace mcp
