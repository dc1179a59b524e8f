// Test controls over the service's records: reset, seeding, token expiry, payments, and reading
// what the service received (journal, events, reset mails, jobs).
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "crypto.h"
#include "job_engine.h"
#include "json_fields.h"
#include "orders.h"
#include "routes.h"
#include "sessions.h"
#include "voice_catalog.h"

namespace devcloud {
namespace {

using nlohmann::json;

// Throws where user_by_email would return null. The reference points into the state, so hold the
// lock while using it.
User& user_named(Cloud& cloud, const json& b) {
    User* u = cloud.user_by_email(fields::text(b, "email"));
    if (!u) throw not_found("no user with that email");
    return *u;
}

// "" (every user) when the body names no e-mail.
std::string optional_user_id(Cloud& cloud, const json& b) {
    // An e-mail that matches nobody throws instead of widening the call to every user.
    return b.is_object() && b.contains("email") ? user_named(cloud, b).id : "";
}

// Lets a route be called with no body, while JSON other than an object is still refused. The empty
// object is static because a reference to it is returned.
const json& body_or_empty(Call& call) {
    static const json empty = json::object();
    return call.json().is_null() ? empty : call.object();
}

}  // namespace

// Each route here that changes saved records also commits them while it still holds the lock, so
// no other request can alter the state between the change and the write.
void add_state_controls(Router& r, Services& s) {
    Cloud& cloud = s.cloud;
    Journal& journal = s.journal;
    FaultInjector& faults = s.faults;

    r.control_post("/__dev/reset", [&](Call& call) {
        {
            // The lock ends with this block, so a held request let go below does not have to wait
            // for it while the faults and the journal are cleared.
            auto lk = cloud.lock();
            cloud.reset();
        }
        faults.clear();
        faults.release_held();
        journal.clear();
        call.reply(200, json::object());
    });

    // Creates the user, or updates the one who has that e-mail; the current values serve as
    // fallbacks for fields the body leaves out.
    r.control_post("/__dev/users", [&cloud](Call& call) {
        const json& b = call.object();
        const std::string email = fields::trim(fields::text(b, "email"));
        const auto password = b.contains("password") ? std::optional(fields::text(b, "password")) : std::nullopt;
        // Hashed before the lock is taken: PBKDF2 is slow on purpose and would keep other requests
        // waiting.
        const std::string hash = password ? crypto::hash_password(*password) : "";
        auto lk = cloud.lock();
        User* u = cloud.user_by_email(email);
        if (!u) {
            if (!password) throw param_error("password is required for a new user");
            User fresh;
            fresh.id = next_id("usr", cloud.state().counters.user);
            fresh.email = email;
            fresh.credits = cloud.options().signup_credits;
            fresh.created_ms = now_ms();
            // Points at the stored record, not at fresh, which dies at the end of this block.
            u = &(cloud.state().users[fresh.id] = fresh);
        }
        if (password) u->password_hash = hash;
        u->nickname = fields::text_or(b, "nickname", u->nickname);
        u->plan = fields::text_or(b, "plan", u->plan);
        // Sets the balance outright; a new user without this field keeps the sign-up credits. No
        // ledger item is written.
        u->credits = fields::integer_or(b, "credits", u->credits);
        json reply = {{"user_id", u->id}, {"email", u->email}, {"credits_balance", u->credits}};
        if (fields::boolean_or(b, "tokens", false)) {
            // Comes before commit() so that the new session is saved along with the user.
            TokenPair t = open_session(cloud.state(), cloud.dev(), u->id);
            reply["tokens"] = {{"access_token", t.access}, {"refresh_token", t.refresh}};
        }
        cloud.commit();
        call.reply(200, reply);
    });

    r.control_post("/__dev/credits", [&cloud](Call& call) {
        const json& b = call.object();
        auto lk = cloud.lock();
        User& u = user_named(cloud, b);
        // set is applied before add: from 10 credits, {"set": 50, "add": 20} gives 70, and {"add":
        // -4} alone gives 6.
        if (b.contains("set")) u.credits = fields::integer(b, "set");
        u.credits += fields::integer_or(b, "add", 0);
        cloud.commit();
        call.reply(200, {{"credits_balance", u.credits}});
    });

    r.control_post("/__dev/tokens/expire", [&cloud](Call& call) {
        const json& b = body_or_empty(call);
        auto lk = cloud.lock();
        const int n = expire_access_tokens(cloud.state(), optional_user_id(cloud, b));
        cloud.commit();
        call.reply(200, {{"expired", n}});
    });

    r.control_post("/__dev/tokens/revoke-refresh", [&cloud](Call& call) {
        const json& b = body_or_empty(call);
        auto lk = cloud.lock();
        const int n = revoke_refresh_tokens(cloud.state(), optional_user_id(cloud, b));
        cloud.commit();
        call.reply(200, {{"revoked", n}});
    });

    r.control_post("/__dev/orders/paid", [&cloud](Call& call) {
        const std::string id = fields::text(call.object(), "order_id");
        auto lk = cloud.lock();
        auto it = cloud.state().orders.find(id);
        if (it == cloud.state().orders.end()) throw not_found("order not found");
        mark_order_paid(cloud, it->second);
        cloud.commit();
        call.reply(200, order_view(it->second, false));
    });

    r.control_post("/__dev/voices/status", [&cloud](Call& call) {
        const json& b = call.object();
        const std::string status = fields::text(b, "status");
        auto lk = cloud.lock();
        auto it = cloud.state().voices.find(fields::text(b, "speaker_id"));
        if (it == cloud.state().voices.end()) throw not_found("voice not found");
        it->second.status = status;
        // The read count starts over with the new status, so reads made under the old one no
        // longer count.
        it->second.reads = 0;
        cloud.commit();
        call.reply(200, clone_view(it->second));
    });

    r.control_post("/__dev/usage/seed", [&cloud](Call& call) {
        const json& b = call.object();
        auto lk = cloud.lock();
        User& u = user_named(cloud, b);
        if (!b.contains("items") || !b["items"].is_array()) throw param_error("items must be an array");
        // Items go into the ledger only; the user's balance is not charged. days_ago 3 dates an
        // item 3 * 86,400,000 = 259,200,000 ms back, and leaving it out dates the item now.
        for (const auto& item : b["items"])
            cloud.state().ledger.push_back({u.id, fields::text_or(item, "kind", "video"), "seed",
                                            fields::integer(item, "credits"),
                                            now_ms() - fields::integer_or(item, "days_ago", 0) * kDayMs});
        cloud.commit();
        call.reply(200, {{"seeded", b["items"].size()}});
    });

    r.control_get("/__dev/journal", [&journal](Call& call) {
        int64_t after = 0;
        // atoll gives 0 for text that is not a number, the same as leaving after out.
        if (call.req.has_param("after")) after = std::atoll(call.req.get_param_value("after").c_str());
        call.reply(200, {{"entries", journal.entries(after)}, {"counters", journal.counters()}});
    });

    r.control_post("/__dev/journal/clear", [&journal](Call& call) {
        journal.clear();
        call.reply(200, json::object());
    });

    r.control_get("/__dev/events", [&cloud](Call& call) {
        auto lk = cloud.lock();
        json out = json::array();
        for (const auto& e : cloud.state().events)
            out.push_back({{"user_id", e.user_id}, {"received_at", iso_utc(e.received_ms)}, {"event", e.event}});
        call.reply(200, {{"events", out}});
    });

    r.control_post("/__dev/events/clear", [&cloud](Call& call) {
        auto lk = cloud.lock();
        cloud.state().events.clear();
        // Events are part of the saved state, so without this write they would be back after a
        // restart.
        cloud.commit();
        call.reply(200, json::object());
    });

    r.control_get("/__dev/outbox", [&cloud](Call& call) {
        auto lk = cloud.lock();
        // The outbox lives in the dev settings: it is not written to disk, and a reset empties it.
        call.reply(200, {{"mails", cloud.dev().outbox}});
    });

    r.control_get("/__dev/jobs", [&cloud](Call& call) {
        auto lk = cloud.lock();
        json out = json::array();
        // Jobs are read as const, so listing them does not add to their poll counts. The request,
        // plan and polls join the ordinary view so that a test can see what was asked and how the
        // job is set to run.
        for (const auto& [id, job] : cloud.state().jobs) {
            json v = job_view(job);
            v["request"] = job.request;
            v["plan"] = job.plan;
            v["polls"] = job.polls;
            out.push_back(v);
        }
        call.reply(200, {{"items", out}});
    });
}

}  // namespace devcloud
