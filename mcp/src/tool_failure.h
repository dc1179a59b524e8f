#pragma once
// A tool call that could not do its work: reported to the agent as a tool result with isError,
// carrying a code (the cloud service's own code where the service gave one) and a message.
#include <stdexcept>
#include <string>

namespace mcp {

class ToolFailure : public std::runtime_error {
public:
    ToolFailure(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

}  // namespace mcp
