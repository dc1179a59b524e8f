/*
 * Issues, renews and ends sign-ins by editing the access and refresh maps in State. Both maps are
 * keyed by the SHA-256 of the token, so the plain token exists only in the returned TokenPair and
 * every lookup hashes first. Each entry carries its user and session ids, which lets a whole
 * session or user be removed in one sweep. Nothing here locks or saves, so callers must do both.
 */
#include "sessions.h"

#include "clock.h"
#include "crypto.h"

namespace devcloud {
namespace {

// Reuses the part of the session id after the first underscore: kind "at" and session "ses_7" give
// "at_7_" plus random hex. An id without an underscore is used whole.
std::string make_token(const char* kind, const std::string& session) {
    return std::string(kind) + "_" + session.substr(session.find('_') + 1) + "_" + crypto::random_hex(16);
}

std::string issue_access(State& st, const DevSettings& dev, const std::string& user_id, const std::string& session) {
    std::string token = make_token("at", session);
    st.access[crypto::sha256_hex(token)] = {user_id, session, now_ms() + dev.access_ttl_ms};
    return token;
}

std::string issue_refresh(State& st, const std::string& user_id, const std::string& session) {
    std::string token = make_token("rt", session);
    // A deadline of 0 means the refresh token has none.
    st.refresh[crypto::sha256_hex(token)] = {user_id, session, 0};
    return token;
}

bool refresh_usable(const RefreshToken& r) { return r.valid_until_ms == 0 || now_ms() <= r.valid_until_ms; }

}  // namespace

TokenPair open_session(State& st, const DevSettings& dev, const std::string& user_id) {
    std::string session = next_id("ses", st.counters.session);
    return {issue_access(st, dev, user_id, session), issue_refresh(st, user_id, session), user_id};
}

std::optional<TokenPair> renew_session(State& st, const DevSettings& dev, const std::string& refresh_token) {
    auto it = st.refresh.find(crypto::sha256_hex(refresh_token));
    if (it == st.refresh.end() || !refresh_usable(it->second)) return std::nullopt;
    // Copied because the entry may be erased below while its user and session are still needed.
    const RefreshToken old = it->second;
    TokenPair pair{issue_access(st, dev, old.user_id, old.session), refresh_token, old.user_id};
    if (dev.refresh_mode == "rotate" || dev.refresh_mode == "grace") {
        // "rotate" ends the old token at once. "grace" sets its deadline on first use only, so
        // repeats cannot extend it: with 5000 ms of grace, first use at 1000 gives 6000, and a
        // renewal at 4000 keeps 6000. Other modes hand the same token back.
        if (dev.refresh_mode == "rotate") st.refresh.erase(it);
        else if (it->second.valid_until_ms == 0) it->second.valid_until_ms = now_ms() + dev.refresh_grace_ms;
        pair.refresh = issue_refresh(st, old.user_id, old.session);
    }
    return pair;
}

void close_session(State& st, const std::string& refresh_token) {
    auto it = st.refresh.find(crypto::sha256_hex(refresh_token));
    if (it == st.refresh.end()) return;
    // Copied, as the entry that holds it is erased by the next line.
    const std::string session = it->second.session;
    std::erase_if(st.refresh, [&](const auto& kv) { return kv.second.session == session; });
    std::erase_if(st.access, [&](const auto& kv) { return kv.second.session == session; });
}

void close_user_sessions(State& st, const std::string& user_id) {
    std::erase_if(st.refresh, [&](const auto& kv) { return kv.second.user_id == user_id; });
    std::erase_if(st.access, [&](const auto& kv) { return kv.second.user_id == user_id; });
}

User* user_for_access_token(State& st, const std::string& token) {
    auto it = st.access.find(crypto::sha256_hex(token));
    // An access token is already refused at the exact expiry time, while a refresh token still
    // works at its deadline. Expired entries stay in the map.
    if (it == st.access.end() || now_ms() >= it->second.expires_ms) return nullptr;
    auto u = st.users.find(it->second.user_id);
    return u == st.users.end() ? nullptr : &u->second;
}

int expire_access_tokens(State& st, const std::string& user_id) {
    int n = 0;
    for (auto& [hash, tok] : st.access)
        if (user_id.empty() || tok.user_id == user_id) {
            // Any current time is past 0, so the token is refused from now on. The entry stays, so
            // a second call counts it again.
            tok.expires_ms = 0;
            ++n;
        }
    return n;
}

// Unlike expiry above, this erases the entries; access tokens already issued keep working until
// they expire.
int revoke_refresh_tokens(State& st, const std::string& user_id) {
    return static_cast<int>(
        std::erase_if(st.refresh, [&](const auto& kv) { return user_id.empty() || kv.second.user_id == user_id; }));
}

}  // namespace devcloud
