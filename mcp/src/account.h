#pragma once
// The account a token signs in to, as the service tells it (GET /v1/me). A job belongs to the
// account that posted it: another account's "not found" says nothing of the job. Whether two
// accounts are one is decided by velmora::same_account alone, as in the workbench.
#include "cloud_client.h"
#include "core/sign_in_identity.h"

namespace mcp {

using Account = velmora::CloudAccount;

// The account the token now held signs in to. ToolFailure as CloudClient::get.
Account signed_in_account(const CloudClient& cloud);

}  // namespace mcp
