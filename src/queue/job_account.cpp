#include "queue/job_account.h"

#include "queue/failure_messages.h"

namespace velmora::queue {
namespace {
std::string text_member(const Json& reply, const char* key) {
    const auto it = reply.is_object() ? reply.find(key) : reply.end();
    return it != reply.end() && it->is_string() ? it->get<std::string>() : "";
}

// Keeps the account with the pair it was learned for; a pair changed meanwhile (another sign-in,
// or a renewal that replaced the refresh token) is left as it is and asks again when next needed.
void keep_with_pair(const secure::Tokens& asked, const secure::Account& account) {
    auto stored = secure::load_tokens();
    if (!stored || stored->refresh != asked.refresh || stored->account.known()) return;
    stored->account = account;
    try {
        secure::save_tokens(*stored);
    } catch (const AppError&) {
        // Not kept: the next post asks again.
    }
}
}  // namespace

std::optional<secure::Account> signed_in_account(const CloudClient& cloud) {
    const auto tokens = secure::load_tokens();
    if (!tokens) return std::nullopt;
    if (tokens->account.known()) return tokens->account;
    secure::Account account;
    try {
        const Json me = cloud.authed("GET", "/v1/me");
        account = {text_member(me, "user_id"), text_member(me, "email")};
    } catch (const AppError&) { return std::nullopt; }
    if (!account.known()) return std::nullopt;
    keep_with_pair(*tokens, account);
    return account;
}

secure::Account read_job_account(const db::Row& row) {
    return {row.opt_text("job_account_id").value_or(""), row.opt_text("job_account_email").value_or("")};
}

bool another_account(const secure::Account& job_account, const std::optional<secure::Account>& signed_in) {
    return job_account.known() && signed_in && !same_account(job_account, *signed_in);
}

AppError other_account_failure(const std::string& kind, const secure::Account& job_account) {
    return AppError("E_OTHER_ACCOUNT", other_account_message(kind, job_account.email));
}
}  // namespace velmora::queue
