// Sign-up, sign-in, token renewal, sign-out, password reset and the account summary.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "crypto.h"
#include "json_fields.h"
#include "routes.h"
#include "sessions.h"

#include <algorithm>
#include <iostream>

namespace devcloud {
namespace {

using nlohmann::json;

constexpr size_t kMaxDevices = 3;
// 900,000 ms, added to the current time when a code is issued.
constexpr int64_t kResetCodeTtlMs = 15 * 60 * 1000;
constexpr int64_t kMinPasswordChars = 8;

json token_view(const TokenPair& t, const DevSettings& dev) {
    // expires_in is in whole seconds, rounded down: a lifetime of 1500 ms is reported as 1.
    return {{"access_token", t.access},
            {"refresh_token", t.refresh},
            {"token_type", "Bearer"},
            {"expires_in", dev.access_ttl_ms / 1000}};
}

json me_view(const User& u) {
    return {{"user_id", u.id},
            {"email", u.email},
            {"nickname", u.nickname},
            {"plan", u.plan},
            {"credits_balance", u.credits}};
}

void check_password_rule(const std::string& password) {
    if (fields::char_count(password) < kMinPasswordChars) throw param_error("password must have at least 8 characters");
}

// Records the device, refusing a new one beyond the limit.
void admit_device(User& u, const std::string& fingerprint) {
    // A known device returns before the limit is tested, so an account that already has three can
    // still sign in from each of them. A request without a fingerprint arrives here as an empty
    // string and takes a slot like any other value.
    if (std::find(u.devices.begin(), u.devices.end(), fingerprint) != u.devices.end()) return;
    if (u.devices.size() >= kMaxDevices) throw ApiError(403, "E_DEVICE_LIMIT", "device limit reached (3 devices)");
    u.devices.push_back(fingerprint);
}

// Last step of both registration and login. The caller must hold the lock, because this changes
// the state and reads the user. The commit covers the new session and whatever the caller changed
// before, such as a new user or an added device.
void signed_in(Call& call, Cloud& cloud, User& u) {
    TokenPair t = open_session(cloud.state(), cloud.dev(), u.id);
    cloud.commit();
    call.reply(200, {{"tokens", token_view(t, cloud.dev())}, {"user_id", u.id}, {"user", me_view(u)}});
}

}  // namespace

void add_account_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;

    r.post(s.api("/v1/auth/register"), [&cloud](Call& call) {
        const json& b = call.object();
        const std::string email = fields::trim(fields::text(b, "email"));
        const std::string password = fields::text(b, "password");
        const std::string nickname = fields::text_or(b, "nickname", "");
        const std::string device = fields::text_or(b, "device_fingerprint", "");
        // The address has been trimmed by now, so spaces do not count towards the length: "a@" is
        // refused and "a@b" is the shortest form accepted.
        if (email.find('@') == std::string::npos || email.size() < 3) throw param_error("email is not valid");
        check_password_rule(password);
        // Hashing is slow, so it is done before the lock is taken and other requests are not held
        // up.
        const std::string hash = crypto::hash_password(password);
        auto lk = cloud.lock();
        // The check and the insert below share one lock, so two simultaneous registrations of the
        // same address cannot both pass.
        if (cloud.user_by_email(email)) throw ApiError(409, "E_CONFLICT", "email already registered");
        User u;
        u.id = next_id("usr", cloud.state().counters.user);
        u.email = email;
        u.nickname = fields::trim(nickname);
        u.password_hash = hash;
        u.credits = cloud.options().signup_credits;
        u.devices = {device};
        u.created_ms = now_ms();
        // The assignment yields the element inside the map. A std::map keeps its elements in
        // place, so the reference stays valid when other users are added.
        User& stored = cloud.state().users[u.id] = u;
        signed_in(call, cloud, stored);
    });

    r.post(s.api("/v1/auth/login"), [&cloud](Call& call) {
        const json& b = call.object();
        const std::string email = fields::text(b, "email");
        const std::string password = fields::text(b, "password");
        const std::string device = fields::text_or(b, "device_fingerprint", "");
        // Copies taken under the first lock, so that the password can be verified without holding
        // it. An unknown address leaves user_id empty.
        std::string user_id, stored_hash;
        {
            auto lk = cloud.lock();
            if (User* u = cloud.user_by_email(email)) {
                user_id = u->id;
                stored_hash = u->password_hash;
            }
        }
        // Hashing runs outside the lock; it is deliberately slow.
        const bool ok = !user_id.empty() && crypto::verify_password(password, stored_hash);
        auto lk = cloud.lock();
        // The user is looked up again by id, since the lock was released in between and a pointer
        // from the first block might no longer be valid. An unknown address and a wrong password
        // get the same message.
        auto it = cloud.state().users.find(user_id);
        if (!ok || it == cloud.state().users.end()) throw ApiError(401, "E_AUTH", "invalid email or password");
        // Comes after the password check, so a failed login never uses up a device slot. A refusal
        // here throws before a session is opened.
        admit_device(it->second, device);
        signed_in(call, cloud, it->second);
    });

    r.post(s.api("/v1/auth/refresh"), [&cloud](Call& call) {
        const std::string token = fields::text(call.object(), "refresh_token");
        auto lk = cloud.lock();
        // An empty result means the token was not accepted, and nothing is committed. Otherwise
        // the commit comes before the reply that hands out the new tokens.
        auto pair = renew_session(cloud.state(), cloud.dev(), token);
        if (!pair) throw ApiError(401, "E_AUTH", "refresh token invalid");
        cloud.commit();
        call.reply(200, {{"tokens", token_view(*pair, cloud.dev())}, {"user_id", pair->user_id}});
    });

    r.post(s.api("/v1/auth/logout"), [&cloud](Call& call) {
        // The session is found by the refresh token alone; no bearer token is read. A missing
        // token becomes an empty string, and the reply is the same whether or not a session was
        // closed.
        const std::string token = fields::text_or(call.object(), "refresh_token", "");
        auto lk = cloud.lock();
        close_session(cloud.state(), token);
        cloud.commit();
        call.reply(200, json::object());
    });

    r.post(s.api("/v1/auth/password/forgot"), [&cloud](Call& call) {
        const std::string email = fields::text(call.object(), "email");
        auto lk = cloud.lock();
        // Unknown addresses get the same answer, so the route tells nobody who has an account.
        if (User* u = cloud.user_by_email(email)) {
            const std::string code = cloud.options().test_controls ? "123456" : crypto::random_digits(6);
            // Assigning by user id replaces an earlier code, so only the newest one works. The
            // record holds the hash, and the code itself goes to the outbox and the console.
            cloud.state().reset_codes[u->id] = {crypto::sha256_hex(code), now_ms() + kResetCodeTtlMs};
            cloud.dev().outbox.push_back({{"email", u->email}, {"code", code}, {"sent_at", iso_utc(now_ms())}});
            // No mail leaves this machine: the console is the user's inbox.
            std::cout << "velmora-devcloud: mail to " << u->email << ": password reset code " << code << std::endl;
            cloud.commit();
        }
        call.reply(200, json::object());
    });

    r.post(s.api("/v1/auth/password/reset"), [&cloud](Call& call) {
        const json& b = call.object();
        const std::string email = fields::text(b, "email");
        const std::string code = fields::text(b, "code");
        const std::string password = fields::text(b, "new_password");
        auto lk = cloud.lock();
        User* u = cloud.user_by_email(email);
        // Without a user there is nothing to search for, so rc becomes the end iterator. The test
        // below checks u and rc before it reads through rc, and that order must stay. A missing
        // account, a missing code, an expired code and a wrong code share one message.
        auto rc = u ? cloud.state().reset_codes.find(u->id) : cloud.state().reset_codes.end();
        if (!u || rc == cloud.state().reset_codes.end() || now_ms() > rc->second.expires_ms ||
            rc->second.code_hash != crypto::sha256_hex(code))
            throw param_error("invalid or expired code");
        // Checked before anything is changed, so a password that is too short leaves the code
        // usable for another try.
        check_password_rule(password);
        u->password_hash = crypto::hash_password(password);
        // A code works once. The user's sessions are closed as well, so devices signed in under
        // the old password have to sign in again.
        cloud.state().reset_codes.erase(rc);
        close_user_sessions(cloud.state(), u->id);
        cloud.commit();
        call.reply(200, json::object());
    });

    r.get(s.api("/v1/me"), [&cloud](Call& call) {
        // The lock is held until the reply is built, because me_view reads the user inside the
        // shared state.
        auto lk = cloud.lock();
        call.reply(200, me_view(cloud.authenticate(call.bearer())));
    });
}

}  // namespace devcloud
