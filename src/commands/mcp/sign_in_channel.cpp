#include "commands/mcp/sign_in_channel.h"

#include "cloud/renewal_failures.h"
#include "core/app_error.h"
#include "core/json.h"

#include <algorithm>
#include <unistd.h>

namespace velmora::mcp {

namespace {
// A token goes down as one line: one holding white space or control characters is not handed.
bool fits_one_line(const std::string& token) {
    return !token.empty() &&
           std::none_of(token.begin(), token.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The access token and, after it, what is known of the sign-in it belongs to (never the refresh
// token). Compact JSON escapes every control character, so the line stays one line.
std::string token_line(const secure::Tokens& tokens) {
    OJson sign_in = OJson::object();
    if (!tokens.service.empty()) sign_in["service"] = tokens.service;
    if (!tokens.account.id.empty()) sign_in["account_id"] = tokens.account.id;
    if (!tokens.account.email.empty()) sign_in["account_email"] = tokens.account.email;
    return "token " + tokens.access + (sign_in.empty() ? "" : " " + sign_in.dump());
}
}  // namespace

bool pair_of_service(const secure::Tokens& tokens, std::string_view base_url) {
    return same_sign_in({tokens.service, {}}, {std::string(base_url), {}});
}

SignInChannel::SignInChannel(int fd, McpState& state, pid_t pid, std::string base_url)
    : channel_(fd), state_(state), pid_(pid), base_url_(std::move(base_url)) {}

SignInChannel::~SignInChannel() { ::close(channel_.fd()); }

void SignInChannel::hand(const std::optional<secure::Tokens>& tokens) {
    if (!tokens) send("signed-out", McpState::Needs::sign_in);
    else if (!pair_of_service(*tokens, base_url_)) send("other-service", McpState::Needs::restart);
    else hand_pair(*tokens);
}

void SignInChannel::hand_pair(const secure::Tokens& tokens) {
    if (fits_one_line(tokens.access)) send(token_line(tokens), McpState::Needs::nothing);
    else state_.set_needs(pid_, McpState::Needs::restart);
}

bool SignInChannel::serve() {
    const auto lines = channel_.read();
    if (!lines) return false;
    for (const auto& line : *lines)
        if (line.starts_with("renew ")) answer_renewal(line.substr(6));
    return true;
}

void SignInChannel::answer_renewal(const std::string& refused) {
    try {
        CloudClient(base_url_).renewed_access_token(refused);
    } catch (const cloud::PairOfAnotherService&) {
        return send("other-service", McpState::Needs::restart);
    } catch (const cloud::PassingFailure& e) {
        return send(std::string("renewal-failed ") + e.code(), std::nullopt);  // the sign-in stands
    } catch (const AppError& e) {
        const std::string code(e.code());
        // Only a new sign-in helps when the refresh token is refused or Velmora signed out; after
        // any other final failure the server asks again at its next refusal.
        const bool ended = code == "E_AUTH_EXPIRED" || code == "E_NOT_LOGGED_IN";
        return send("refused " + code, ended ? std::optional(McpState::Needs::sign_in) : std::nullopt);
    } catch (const std::exception&) { return send("refused E_SERVER", std::nullopt); }
    // The pair stored now, renewed or another sign-in's taken meanwhile, goes with the sign-in it
    // belongs to: the server judges whether it may repeat its request with it.
    hand(secure::load_tokens());
}

void SignInChannel::send(const std::string& line, std::optional<McpState::Needs> then) {
    std::lock_guard hold(sending_);
    if (broken_) return;
    // Told before the line goes, so that a status read after the server's answer shows it.
    if (then) state_.set_needs(pid_, *then);
    if (!channel_.send(line)) {
        broken_ = true;
        state_.set_needs(pid_, McpState::Needs::restart);
    }
}

}  // namespace velmora::mcp
