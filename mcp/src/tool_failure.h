#pragma once
// A tool call that could not do its work: reported to the agent as a tool result with isError,
// carrying a code (the cloud service's own code where the service gave one) and a message.
// A passing failure (velmora::passing_http_status, passing_curl_code, or a renewal of the sign-in
// that failed for such a reason) may well not recur: a job's poll asks again instead of ending.
// A failure of a request to the service also keeps what became of that request.
#include <stdexcept>
#include <string>

namespace mcp {

// The HTTP status the request was answered with (0: no answer came), and whether it may have been
// carried out all the same: it left, and no answer in the service's own words came back.
struct RequestOutcome {
    long status = 0;
    bool may_have_been_done = false;
};

class ToolFailure : public std::runtime_error {
public:
    ToolFailure(std::string code, const std::string& message, bool passing = false, RequestOutcome outcome = {})
        : std::runtime_error(message), code_(std::move(code)), passing_(passing), outcome_(outcome) {}
    const std::string& code() const { return code_; }
    bool passing() const { return passing_; }
    const RequestOutcome& outcome() const { return outcome_; }

private:
    std::string code_;
    bool passing_;
    RequestOutcome outcome_;
};

}  // namespace mcp
