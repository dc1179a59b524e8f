#include "account.h"

#include "reply_fields.h"

namespace mcp {

bool Account::same_as(const Account& other) const {
    if (!user_id.empty() && !other.user_id.empty()) return user_id == other.user_id;
    if (!email.empty() && !other.email.empty()) return email == other.email;
    return true;
}

std::string Account::name() const { return email.empty() ? user_id : email; }

Account signed_in_account(const CloudClient& cloud) {
    const nlohmann::json me = cloud.get("/v1/me");
    return {text_member(me, "user_id"), text_member(me, "email")};
}

}  // namespace mcp
