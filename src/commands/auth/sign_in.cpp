#include "commands/auth/auth.h"
#include "secure/tokens.h"

namespace velmora {

namespace {
// Login and registration share everything but the path and the nickname.
OJson sign_in(AppState& app, const char* path, const std::string& email, Json body) {
    const CloudClient client = auth::client(app);
    body["device_fingerprint"] = auth::device_id(app);
    body["device_name"] = auth::device_name();
    return cloud::store_login_response(client.anon("POST", path, body), client.base(), email);
}
}  // namespace

OJson auth_login(AppState& app, const std::string& email, const std::string& password) {
    return sign_in(app, "/v1/auth/login", email, Json{{"email", email}, {"password", password}});
}

OJson auth_register(AppState& app, const std::string& email, const std::string& password,
                    const std::optional<std::string>& nickname) {
    return sign_in(app, "/v1/auth/register", email,
                   Json{{"email", email}, {"nickname", nickname.value_or("")}, {"password", password}});
}

OJson auth_logout(AppState& app) {
    const CloudClient client = auth::client(app);
    // Only the service that issued the pair is told of its end: no other may see its refresh token.
    if (const auto tokens = secure::load_tokens_at(client.base());
        tokens && secure::belongs_to(*tokens, client.base())) {
        try {
            client.anon("POST", "/v1/auth/logout", Json{{"refresh_token", tokens->refresh}});
        } catch (const std::exception&) {
            // Signing out never fails: the pair goes whatever the service answered.
        }
    }
    secure::clear_tokens();
    return nullptr;
}

OJson auth_forgot(AppState& app, const std::string& email) {
    auth::client(app).anon("POST", "/v1/auth/password/forgot", Json{{"email", email}});
    return nullptr;
}

OJson auth_reset(AppState& app, const std::string& email, const std::string& code, const std::string& new_password) {
    auth::client(app).anon("POST", "/v1/auth/password/reset",
                           Json{{"code", code}, {"email", email}, {"new_password", new_password}});
    return nullptr;
}

}  // namespace velmora
