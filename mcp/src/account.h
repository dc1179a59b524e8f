#pragma once
// The account a token signs in to, as the service tells it (GET /v1/me). A job belongs to the
// account that posted it: another account's "not found" says nothing of the job.
#include "cloud_client.h"

#include <string>

namespace mcp {

struct Account {
    std::string user_id;
    std::string email;

    // By user id where both have one, else by e-mail; accounts that cannot be told apart count
    // as the same.
    bool same_as(const Account& other) const;
    // How the agent is told which account: its e-mail, else its id.
    std::string name() const;
};

// The account the token now held signs in to. ToolFailure as CloudClient::get.
Account signed_in_account(const CloudClient& cloud);

}  // namespace mcp
