#include "cloud/renewal_failures.h"
#include "commands/auth/auth.h"
#include "secure/tokens.h"

#include <cstring>
#include <limits>

namespace velmora {

namespace {
OJson account_status(bool logged_in, const Json& me = Json()) {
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
    status["logged_in"] = logged_in;
    status["email"] = text("email");
    status["nickname"] = text("nickname");
    status["plan"] = text("plan");
    status["credits"] = credits;
    return status;
}
}  // namespace

OJson auth_status(AppState& app) {
    const CloudClient client = auth::client(app);
    const auto tokens = secure::load_tokens_at(client.base());
    if (!tokens) return account_status(false);
    const bool own_service = secure::belongs_to(*tokens, client.base());
    try {
        return account_status(true, client.authed("GET", "/v1/me"));
    } catch (const cloud::PassingFailure&) {
        return account_status(true);  // the service's trouble, or its renewal's: the sign-in stands
    } catch (const AppError& e) {
        const std::string_view code = e.code();
        if (code == "E_NETWORK") return account_status(true);  // offline: still signed in, details unknown
        // Another service than the pair's refuses only a sign-in there: the pair stays its own.
        if (!own_service && dynamic_cast<const cloud::RefusedRequest*>(&e)) return account_status(false);
        if (code == "E_AUTH" || code == "E_AUTH_EXPIRED") {
            if (own_service) secure::clear_tokens();
            return account_status(false);
        }
        // Another sign-in (or none) replaced the pair while it was asked about: the status is its.
        if (code == "E_NOT_LOGGED_IN") return auth_status(app);
        throw;
    }
}

}  // namespace velmora
