// The entity-change feed: events are recorded as posted.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "routes.h"

namespace devcloud {

// Registers the one feed route. The lock is held from authentication to commit, so a batch enters
// the state as one uninterrupted run.
void add_event_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;

    r.post(s.api("/v1/events"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        const nlohmann::json& b = call.object();
        if (!b.contains("events") || !b["events"].is_array()) throw param_error("events must be an array");
        // The whole batch is checked before anything is stored, so one bad element rejects it all.
        for (const auto& e : b["events"])
            if (!e.is_object()) throw param_error("each event must be an object");
        for (const auto& e : b["events"]) cloud.state().events.push_back({u.id, now_ms(), e});
        cloud.commit();
        call.reply(200, {{"accepted", b["events"].size()}});
    });
}

}  // namespace devcloud
