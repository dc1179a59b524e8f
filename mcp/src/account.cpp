/*
 * Asks the service afresh on each call which account the held token belongs to.
 */
#include "account.h"

#include "reply_fields.h"

namespace mcp {

Account signed_in_account(const CloudClient& cloud) {
    const nlohmann::json me = cloud.get("/v1/me");
    return {text_member(me, "user_id"), text_member(me, "email")};
}

}  // namespace mcp
