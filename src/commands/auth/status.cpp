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
    if (!secure::load_tokens()) return account_status(false);
    try {
        return account_status(true, auth::client(app).authed("GET", "/v1/me"));
    } catch (const cloud::RenewalPostponed&) {
        return account_status(true);  // the sign-in stands; its renewal waits for the service
    } catch (const AppError& e) {
        const std::string_view code = e.code();
        if (code == "E_AUTH" || code == "E_AUTH_EXPIRED") {
            secure::clear_tokens();
            return account_status(false);
        }
        if (code == "E_NETWORK") return account_status(true);  // offline: still signed in, details unknown
        throw;
    }
}

}  // namespace velmora
