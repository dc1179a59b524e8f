// Test controls over how the service behaves: injected faults, scripted model replies and
// recognition cues, job timing and outcomes, health answer and switches.
#include "api_error.h"
#include "call.h"
#include "job_engine.h"
#include "json_fields.h"
#include "routes.h"

namespace devcloud {
namespace {

using nlohmann::json;

// A body that is either one item or {"<key>": [items]}.
std::vector<json> items_of(const json& b, const char* key) {
    // {"rules": [x, y]} gives x and y, and an empty array gives nothing; an object without the key
    // is itself the one item.
    if (b.is_object() && b.contains(key)) {
        if (!b[key].is_array()) throw param_error(std::string(key) + " must be an array");
        return {b[key].begin(), b[key].end()};
    }
    return {b};
}

// Throws on the first problem, so a caller can check a whole batch before queueing it. One of
// content, status, raw, reply or a true drop must be there: {"drop": true} passes, {"drop": false}
// alone is refused.
void check_scripted_reply(const json& r) {
    if (!r.is_object()) throw param_error("a scripted reply must be an object");
    if (r.contains("status") && !r["status"].is_number_integer()) throw param_error("status must be an integer");
    if (r.contains("raw") && !r["raw"].is_string()) throw param_error("raw must be a string");
    if (!r.contains("content") && !r.contains("status") && !r.contains("raw") && !r.contains("reply") &&
        !r.value("drop", false))
        throw param_error("a scripted reply needs content, status, raw, reply or drop");
}

// Uses the same keys as the switches route accepts, so its reply can be posted back to restore
// those settings.
json switches_view(const DevSettings& d) {
    return {{"provider_unconfigured", d.provider_unconfigured},
            {"payment_down", d.payment_down},
            {"voice_reads_to_active", d.voice_reads_to_active},
            {"tts_audio", d.tts_audio},
            {"refresh_mode", d.refresh_mode},
            {"refresh_grace_ms", d.refresh_grace_ms},
            {"access_ttl_ms", d.access_ttl_ms},
            {"llm_fence", d.llm_fence},
            {"llm_daily_quota", d.llm_daily_quota}};
}

// Returns a reference into the job map, so the lock must be held for as long as it is used.
Job& job_named(Cloud& cloud, const json& b) {
    auto it = cloud.state().jobs.find(fields::text(b, "id"));
    if (it == cloud.state().jobs.end()) throw not_found("job not found");
    return it->second;
}

}  // namespace

// The handlers keep references to the services, which therefore have to outlive the router. Those
// that touch Cloud take its lock; the fault routes work on the injector alone and take none.
void add_behaviour_controls(Router& r, Services& s) {
    Cloud& cloud = s.cloud;
    MediaFactory& media = s.media;
    FaultInjector& faults = s.faults;

    r.control_post("/__dev/inject", [&faults](Call& call) {
        json ids = json::array();
        for (const auto& given : items_of(call.object(), "rules")) ids.push_back(faults.add(given).id);
        call.reply(200, {{"ids", ids}});
    });
    r.control_get("/__dev/inject", [&faults](Call& call) { call.reply(200, {{"rules", faults.list()}}); });
    r.control_post("/__dev/inject/clear", [&faults](Call& call) {
        faults.clear();
        call.reply(200, json::object());
    });
    r.control_post("/__dev/release", [&faults](Call& call) {
        faults.release_held();
        call.reply(200, json::object());
    });

    r.control_post("/__dev/llm/replies", [&cloud](Call& call) {
        auto replies = items_of(call.object(), "replies");
        // All are checked before the first is queued, so one bad reply leaves the queue as it was.
        for (const auto& reply : replies) check_scripted_reply(reply);
        auto lk = cloud.lock();
        for (auto& reply : replies) cloud.dev().llm_replies.push_back(reply);
        // Counts the whole queue: two new replies behind three waiting ones give 5.
        call.reply(200, {{"queued", cloud.dev().llm_replies.size()}});
    });

    r.control_post("/__dev/asr/cues", [&cloud](Call& call) {
        const json& b = call.object();
        std::vector<json> lists;
        // lists wins if both are given. A cues value becomes a single entry, even when it is an
        // array, because it is the answer to one recognition.
        if (b.contains("lists")) lists = items_of(b, "lists");
        else if (b.contains("cues")) lists = {b["cues"]};
        else throw param_error("give cues (one recognition) or lists (several)");
        auto lk = cloud.lock();
        for (auto& l : lists) cloud.dev().asr_replies.push_back(l);
        call.reply(200, {{"queued", cloud.dev().asr_replies.size()}});
    });

    r.control_post("/__dev/jobs/config", [&cloud](Call& call) {
        const json& b = call.object();
        auto lk = cloud.lock();
        // Edits a copy, so a refused body leaves the stored defaults untouched.
        JobPlan plan = cloud.dev().job_defaults;
        apply_plan_fields(plan, b);
        if (plan.outcome == "http_error" || plan.outcome == "no_id")
            throw param_error("http_error and no_id are scripted outcomes, not defaults");
        cloud.dev().job_defaults = plan;
        call.reply(200, json(plan));
    });

    r.control_post("/__dev/jobs/outcomes", [&cloud](Call& call) {
        auto outcomes = items_of(call.object(), "outcomes");
        for (const auto& o : outcomes) {
            // The plan is thrown away: it is filled only so that a bad outcome throws before any
            // is queued. The queue keeps the JSON as given.
            JobPlan probe;
            apply_plan_fields(probe, o);
        }
        auto lk = cloud.lock();
        for (auto& o : outcomes) cloud.dev().job_outcomes.push_back(o);
        call.reply(200, {{"queued", cloud.dev().job_outcomes.size()}});
    });

    auto conclude_as = [&cloud, &media](Call& call, const char* outcome) {
        const json& b = call.object();
        auto lk = cloud.lock();
        Job& job = job_named(cloud, b);
        // Copied because conclude_job is handed the lock and can let it go, after which the job
        // reference may no longer hold; the reply looks the job up again by this id.
        const std::string id = job.id;
        JobPlan plan = job.plan;
        plan.outcome = outcome;
        apply_plan_fields(plan, b);
        // The body may repeat the route's own outcome but not change it: posting "succeeded" to
        // the fail route is refused.
        if (plan.outcome != outcome) throw param_error("outcome is fixed by this route");
        conclude_job(cloud, media, lk, id, plan);
        call.reply(200, job_view(cloud.state().jobs.at(id)));
    };
    r.control_post("/__dev/jobs/complete", [conclude_as](Call& call) { conclude_as(call, "succeeded"); });
    r.control_post("/__dev/jobs/fail", [conclude_as](Call& call) { conclude_as(call, "failed"); });
    r.control_post("/__dev/jobs/cancel", [conclude_as](Call& call) { conclude_as(call, "canceled"); });

    r.control_post("/__dev/health", [&cloud](Call& call) {
        // json() rather than object(), since an empty body is valid here: it and {} bring back the
        // usual health answer.
        const json& b = call.json();
        auto lk = cloud.lock();
        if (b.is_null() || (b.is_object() && b.empty())) cloud.dev().health.reset();
        else cloud.dev().health = call.object();
        call.reply(200, json::object());
    });

    r.control_post("/__dev/switches", [&cloud](Call& call) {
        const json& b = call.object();
        auto lk = cloud.lock();
        DevSettings& d = cloud.dev();
        // Changed as a copy and put in place only when the checks below pass, so a refusal changes
        // nothing. The copy includes the scripted queues and the outbox, so the lock must span
        // both the copy and the move, or items queued in between would be lost.
        DevSettings next = d;
        // The current value is the fallback for each field left out, so posting {} just reads the
        // switches.
        next.provider_unconfigured = fields::boolean_or(b, "provider_unconfigured", d.provider_unconfigured);
        next.payment_down = fields::boolean_or(b, "payment_down", d.payment_down);
        next.voice_reads_to_active =
            static_cast<int>(fields::integer_or(b, "voice_reads_to_active", d.voice_reads_to_active));
        next.tts_audio = fields::text_or(b, "tts_audio", d.tts_audio);
        next.refresh_mode = fields::text_or(b, "refresh_mode", d.refresh_mode);
        next.refresh_grace_ms = fields::integer_or(b, "refresh_grace_ms", d.refresh_grace_ms);
        next.access_ttl_ms = fields::integer_or(b, "access_ttl_ms", d.access_ttl_ms);
        next.llm_fence = fields::boolean_or(b, "llm_fence", d.llm_fence);
        next.llm_daily_quota = fields::integer_or(b, "llm_daily_quota", d.llm_daily_quota);
        if (next.tts_audio != "normal" && next.tts_audio != "missing" && next.tts_audio != "number" &&
            next.tts_audio != "unpadded")
            throw param_error("tts_audio must be normal, missing, number or unpadded");
        if (next.refresh_mode != "static" && next.refresh_mode != "rotate" && next.refresh_mode != "grace")
            throw param_error("refresh_mode must be static, rotate or grace");
        d = std::move(next);
        call.reply(200, switches_view(d));
    });
}

}  // namespace devcloud
