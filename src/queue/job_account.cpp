/*
 * Finds which sign-in is current, and records and checks the one a job was posted under. signed_in
 * asks the service for an account the stored pair lacks and saves the answer with that pair. The
 * read and bind functions carry a sign-in between a task row and memory, and refuse_other_sign_in
 * compares the two.
 */
#include "queue/job_account.h"

#include "db/sql_bind.h"
#include "queue/failure_messages.h"
#include "secure/tokens.h"
#include "services/settings.h"

namespace velmora::queue {
namespace {
std::string text_member(const Json& reply, const char* key) {
    // A reply that is no object ends up as end(), so it gives empty text just like a missing or
    // non-text member.
    const auto it = reply.is_object() ? reply.find(key) : reply.end();
    return it != reply.end() && it->is_string() ? it->get<std::string>() : "";
}

// Keeps the account with the pair it was learned for; a pair changed meanwhile (another sign-in,
// or a renewal that replaced the refresh token) is left as it is and asks again when next needed.
void keep_with_pair(const secure::Tokens& asked, const secure::Account& account) {
    // Loaded afresh, since the pair may have changed while the request was under way.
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

std::optional<SignInIdentity> stored_sign_in() {
    const auto tokens = secure::load_tokens();
    if (!tokens) return std::nullopt;
    return tokens->sign_in();
}

std::optional<SignInIdentity> signed_in(const CloudClient& cloud) {
    auto stored = cloud.signed_in();
    if (!stored || stored->account.known()) return stored;
    // Taken before the request, so that keep_with_pair can notice a change during it.
    const auto tokens = secure::load_tokens();
    if (!tokens) return std::nullopt;
    try {
        const Json me = cloud.authed_as(*stored, "GET", "/v1/me");
        stored->account = {text_member(me, "user_id"), text_member(me, "email")};
    } catch (const AppError&) { return std::nullopt; }
    if (!stored->account.known()) return std::nullopt;
    keep_with_pair(*tokens, stored->account);
    return stored;
}

SignInIdentity read_job_sign_in(const db::Row& row) {
    return {row.opt_text("job_service").value_or(""),
            {row.opt_text("job_account_id").value_or(""), row.opt_text("job_account_email").value_or("")}};
}

void bind_job_sign_in(SQLite::Statement& st, int first, const SignInIdentity& sign_in) {
    // Empty text is bound as no value, which read_job_sign_in turns back into "".
    const auto known = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
    // Fills three placeholders from first on: service, account id, account email. The SQL must
    // list them in that order.
    sql::bind_opt(st, first, known(sign_in.service));
    sql::bind_opt(st, first + 1, known(sign_in.account.id));
    sql::bind_opt(st, first + 2, known(sign_in.account.email));
}

void refuse_other_sign_in(db::Pool& pool, const std::string& kind, const SignInIdentity& job,
                          const std::optional<SignInIdentity>& now) {
    // Compared with no account, so a mismatch here picks the wrong-address wording, even when now
    // is absent.
    const bool other_service = !same_sign_in(job, {settings::get_or(pool, "server_base_url", ""), {}});
    if (other_service || (now && !same_sign_in(job, *now)))
        throw AppError("E_OTHER_ACCOUNT", other_sign_in_message(kind, job, other_service));
}
}  // namespace velmora::queue
