#pragma once
// Access and refresh tokens. A session is one sign-in; its refresh token renews its access token.
#include "dev_settings.h"
#include "records.h"

#include <optional>
#include <string>

namespace devcloud {

struct TokenPair {
    std::string access, refresh, user_id;
};

TokenPair open_session(State& st, const DevSettings& dev, const std::string& user_id);

// New access token for a valid refresh token, rotating it or not as the settings say;
// nullopt when the refresh token is unknown, revoked or past its grace time.
std::optional<TokenPair> renew_session(State& st, const DevSettings& dev, const std::string& refresh_token);

// Ends the session of a refresh token (its access tokens included). Unknown tokens are ignored.
void close_session(State& st, const std::string& refresh_token);

void close_user_sessions(State& st, const std::string& user_id);

// The user an access token belongs to, or nullptr when it is unknown or expired.
User* user_for_access_token(State& st, const std::string& token);

// Control helpers; user_id "" means every user. Return how many tokens were affected.
int expire_access_tokens(State& st, const std::string& user_id);
int revoke_refresh_tokens(State& st, const std::string& user_id);

}  // namespace devcloud
