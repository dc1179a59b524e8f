#pragma once
// A tool call that could not do its work: reported to the agent as a tool result with isError,
// carrying a code (the cloud service's own code where the service gave one) and a message.
// A passing failure (velmora::passing_http_status, passing_curl_code, or a renewal of the sign-in
// that failed for such a reason) may well not recur: a job's poll asks again instead of ending.
#include <stdexcept>
#include <string>

namespace mcp {

class ToolFailure : public std::runtime_error {
public:
    ToolFailure(std::string code, const std::string& message, bool passing = false)
        : std::runtime_error(message), code_(std::move(code)), passing_(passing) {}
    const std::string& code() const { return code_; }
    bool passing() const { return passing_; }

private:
    std::string code_;
    bool passing_;
};

}  // namespace mcp
