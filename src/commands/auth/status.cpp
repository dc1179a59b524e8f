#include "commands/auth/auth.h"
#include "secure/tokens.h"

#include <cstring>
#include <limits>

namespace velmora {

namespace {
OJson text_or_null(const std::string& text) { return text.empty() ? OJson() : OJson(text); }

// Which sign-in an answer is for, as the stored pair knows it without asking the service: the page
// keeps an account's details only for the sign-in they were read for.
OJson sign_in_json(const SignInIdentity& sign_in) {
    OJson o;
    o["service"] = sign_in.service;
    o["account_id"] = text_or_null(sign_in.account.id);
    o["account_email"] = text_or_null(sign_in.account.email);
    return o;
}

// Signed in as `sign_in` (none: signed out), with the account's details as `me` gives them.
OJson account_status(const std::optional<SignInIdentity>& sign_in, const Json& me = Json()) {
    auto text = [&](const char* key) -> OJson {
        const Json v = me.is_object() ? me.value(key, Json()) : Json();
        return v.is_string() ? OJson(v.get<std::string>()) : OJson();
    };
    const Json balance = me.is_object() ? me.value("credits_balance", Json()) : Json();
    int64_t credits = 0;
    if (balance.is_number_integer() && balance.is_number_unsigned()) {
        const auto v = balance.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) credits = static_cast<int64_t>(v);
    } else if (balance.is_number_integer()) {
        credits = balance.get<int64_t>();
    }
    OJson status;
    status["logged_in"] = sign_in.has_value();
    status["email"] = text("email");
    status["nickname"] = text("nickname");
    status["plan"] = text("plan");
    status["credits"] = credits;
    status["sign_in"] = sign_in ? sign_in_json(*sign_in) : OJson();
    return status;
}
}  // namespace

OJson auth_status(AppState& app) {
    const CloudClient client = auth::client(app);
    // At another service's address than the pair's nobody is signed in, whatever that address
    // would answer: it is not asked, and the pair stays for its own service.
    const auto sign_in = client.signed_in();
    if (!sign_in) return account_status(std::nullopt);
    try {
        return account_status(sign_in, client.authed_as(*sign_in, "GET", "/v1/me"));
    } catch (const cloud::PassingFailure&) {
        return account_status(sign_in);  // the service's trouble, or its renewal's: the sign-in stands
    } catch (const AppError& e) {
        const std::string_view code = e.code();
        if (code == "E_NETWORK") return account_status(sign_in);  // offline: still signed in, details unknown
        if (code == "E_AUTH" || code == "E_AUTH_EXPIRED") {
            secure::clear_tokens();
            return account_status(std::nullopt);
        }
        // Another sign-in (or none) replaced the pair while it was asked about: the status is its.
        if (code == "E_NOT_LOGGED_IN") return auth_status(app);
        throw;
    }
}

}  // namespace velmora
