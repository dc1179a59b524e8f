#pragma once
// JSON calls to the cloud service named by VELMORA_BASE_URL, with the account's access token as
// bearer. Replies of status 400 and above become ToolFailure with the service's own code and
// message ("E_NOT_FOUND" for a 404 that gives none), so an agent sees exactly what the service
// refused; those of 500 and above or 429 are passing failures. A request whose token is refused
// is sent once more with the token the workbench renewed.
#include "cancellation.h"
#include "sign_in.h"

#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

class CloudClient {
public:
    // `base_url` is used as the workbench uses it: trailing "/" removed, the path appended.
    CloudClient(std::string base_url, const SignIn& sign_in, const Cancellation& cancellation);

    nlohmann::json get(const std::string& path) const;
    nlohmann::json post(const std::string& path, const nlohmann::json& body) const;

private:
    nlohmann::json call(const std::string& path, const std::string* body) const;
    // One request with one token: its HTTP status, its reply in `reply_text`.
    long send(const std::string& path, const std::string* body, const std::string& token,
              std::string& reply_text) const;

    std::string base_url_;
    const SignIn& sign_in_;
    const Cancellation& cancellation_;
};

}  // namespace mcp
