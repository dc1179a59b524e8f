#pragma once
// JSON calls to the cloud service named by VELMORA_BASE_URL, with the account's access token as
// bearer. Replies of status 400 and above become ToolFailure with the service's own code and
// message, so an agent sees exactly what the service refused; those that may pass (500 and above,
// 429, 408, 421, 425, or a refusal that is not the service's own answer, such as a proxy's page)
// are passing failures. A redirect is never followed: its answer is a failure that says so. A
// failure keeps what became of its request, so a charged request whose answer was lost after it
// left is told as possibly done. A request keeps to its own sign-in: the account it speaks for (given, or
// that of the token held when it starts) at this service. A request whose token is refused is
// sent once more with the token the workbench renewed, and only when that token is of the same
// sign-in; a token of another is never sent.
#include "cancellation.h"
#include "core/sign_in_identity.h"
#include "sign_in.h"
#include "tool_failure.h"

#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

class CloudClient {
public:
    // `base_url` is used as the workbench uses it: trailing "/" removed, the path appended.
    CloudClient(std::string base_url, const SignIn& sign_in, const Cancellation& cancellation);

    // The same client, its requests speaking for `account` (a job's, learned before posting it).
    CloudClient speaking_for(const velmora::CloudAccount& account) const;

    // The service's address as services are told apart (velmora::service_address).
    const std::string& service() const { return own_.service; }

    nlohmann::json get(const std::string& path) const;
    nlohmann::json post(const std::string& path, const nlohmann::json& body) const;

private:
    // What one request with one token came back with.
    struct Reply {
        long status = 0;
        bool sent = false;
        std::string text;
        std::string redirect;  // where a redirect pointed
    };

    nlohmann::json call(const std::string& path, const std::string* body) const;
    Reply send(const std::string& path, const std::string* body, const std::string& token) const;

    // Throws, naming both, when `held` is of another sign-in than the request's `own`.
    static void keep_to(const velmora::SignInIdentity& own, const velmora::SignInIdentity& held);

    std::string base_url_;
    velmora::SignInIdentity own_;  // this service, and the account when given
    const SignIn& sign_in_;
    const Cancellation& cancellation_;
};

// The failure of a request the service charges for, told truly: when its answer was lost after it
// left, the service may have done the `deed` ("accepted the job") and may charge it, and asking
// again may charge again. Any other failure comes back as it is.
ToolFailure told_as_charged(const ToolFailure& e, const std::string& deed);

}  // namespace mcp
