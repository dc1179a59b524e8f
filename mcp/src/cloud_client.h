#pragma once
// JSON calls to the cloud service named by VELMORA_BASE_URL, with the account's access token as
// bearer. Replies of status 400 and above become ToolFailure with the service's own code and
// message, so an agent sees exactly what the service refused.
#include "cancellation.h"

#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

class CloudClient {
public:
    // `base_url` is used as the workbench uses it: trailing "/" removed, the path appended.
    CloudClient(std::string base_url, std::string token, const Cancellation& cancellation);

    nlohmann::json get(const std::string& path) const;
    nlohmann::json post(const std::string& path, const nlohmann::json& body) const;

private:
    nlohmann::json call(const std::string& path, const std::string* body) const;

    std::string base_url_;
    std::string token_;
    const Cancellation& cancellation_;
};

}  // namespace mcp
