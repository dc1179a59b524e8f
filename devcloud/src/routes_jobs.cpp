// Generation jobs: POST creates, GET reads (and advances) one.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "job_engine.h"
#include "json_fields.h"
#include "routes.h"

namespace devcloud {

void add_job_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;
    MediaFactory& media = s.media;

    r.post(s.api("/v1/ai/jobs"), [&cloud, &media](Call& call) {
        auto lk = cloud.lock();
        User& u = cloud.authenticate(call.bearer());
        cloud.require_provider();
        const nlohmann::json& body = call.object();
        // Must come first: later lines index "prompt" and "kind" on a const json, where a missing
        // key is undefined behaviour.
        validate_job(body, cloud.state(), cloud.origin());
        PostPlan p = plan_post(cloud.dev(), body["prompt"], cloud.options().test_controls);
        // A planned error is answered before the price and balance are looked at, so it reaches
        // accounts without credits too.
        if (p.kind == PostPlan::Kind::HttpError) return call.reply(p.status, p.body);
        const int64_t price = job_price(body);
        cloud.require_balance(u, price);
        // This plan still needs enough balance, but it stores no job and uses up no job id.
        if (p.kind == PostPlan::Kind::NoId) return call.reply(200, {{"status", "queued"}});

        Job job;
        job.id = next_id("job", cloud.state().counters.job);
        job.user_id = u.id;
        job.kind = body["kind"];
        // The price was worked out from the full body above, so shortening the stored copy cannot
        // change it.
        job.request = fields::shorten_strings(body, 4096);
        job.plan = p.plan;
        job.price = price;
        job.created_ms = now_ms();
        // Copied because job is moved from on the next line.
        const std::string id = job.id;
        cloud.state().jobs[id] = std::move(job);
        cloud.commit();
        if (p.plan.timing == "instant") conclude_job(cloud, media, lk, id);
        // Looked up afresh because conclude_job is handed the lock and the id; if it lets go of
        // the lock, the job could be gone.
        auto it = cloud.state().jobs.find(id);
        if (it == cloud.state().jobs.end()) throw not_found("job not found");
        call.reply(200, job_view(it->second));
    });

    r.get(s.api("/v1/ai/jobs/([^/]+)"), [&cloud, &media](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        const std::string id = call.param(1);
        auto it = cloud.state().jobs.find(id);
        // Another user's job gets the same answer as an unknown id, so its existence is not
        // revealed.
        if (it == cloud.state().jobs.end() || it->second.user_id != u.id) throw not_found("job not found");
        poll_job(cloud, media, lk, id);
        // The iterator from before poll_job is not reused, as that call also receives the lock.
        it = cloud.state().jobs.find(id);
        if (it == cloud.state().jobs.end()) throw not_found("job not found");
        call.reply(200, job_view(it->second));
    });
}

}  // namespace devcloud
