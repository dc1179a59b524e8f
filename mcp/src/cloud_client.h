#pragma once
// JSON calls to the cloud service named by VELMORA_BASE_URL, with the account's access token as
// bearer. Replies of status 400 and above become ToolFailure with the service's own code and
// message, so an agent sees exactly what the service refused; those that may pass (500 and above,
// 429, 408, 421, 425, or a refusal that is not the service's own answer, such as a proxy's page)
// are passing failures. A request keeps to its own sign-in: the account it speaks for (given, or
// that of the token held when it starts) at this service. A request whose token is refused is
// sent once more with the token the workbench renewed, and only when that token is of the same
// sign-in; a token of another is never sent.
#include "cancellation.h"
#include "core/sign_in_identity.h"
#include "sign_in.h"

#include <nlohmann/json.hpp>
#include <string>

namespace mcp {

class CloudClient {
public:
    // `base_url` is used as the workbench uses it: trailing "/" removed, the path appended.
    CloudClient(std::string base_url, const SignIn& sign_in, const Cancellation& cancellation);

    // The same client, its requests speaking for `account` (a job's, learned before posting it).
    CloudClient speaking_for(const velmora::CloudAccount& account) const;

    nlohmann::json get(const std::string& path) const;
    nlohmann::json post(const std::string& path, const nlohmann::json& body) const;

private:
    nlohmann::json call(const std::string& path, const std::string* body) const;
    // One request with one token: its HTTP status, its reply in `reply_text`.
    long send(const std::string& path, const std::string* body, const std::string& token,
              std::string& reply_text) const;

    // Throws, naming both, when `held` is of another sign-in than the request's `own`.
    static void keep_to(const velmora::SignInIdentity& own, const velmora::SignInIdentity& held);

    std::string base_url_;
    velmora::SignInIdentity own_;  // this service, and the account when given
    const SignIn& sign_in_;
    const Cancellation& cancellation_;
};

}  // namespace mcp
