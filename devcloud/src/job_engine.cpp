/*
 * Checks posted generation jobs, settles beforehand how each will end, and brings it to that end.
 * A plan is built in layers by plan_post; poll_job counts status reads against it and hands a due
 * job to conclude_job, which makes the media and writes the final state. Both work on the shared
 * cloud state under the caller's lock. That lock is dropped while media are made, so the job must
 * be looked up again afterwards. A finished status is final: both return at once on such a job.
 */
#include "job_engine.h"

#include "api_error.h"
#include "clock.h"
#include "crypto.h"
#include "json_fields.h"
#include "pricing.h"
#include "uploads.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace devcloud {
namespace {

using nlohmann::json;

constexpr int kMaxImages = 9;
constexpr int kMaxVideoSeconds = 60;

bool one_of(const std::string& v, std::initializer_list<const char*> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return v == a; });
}

// Accepts data:image/<subtype>;base64,<payload>. In "data:image/png;base64,AAAA" the head takes 11
// bytes, the marker is at 14 and the payload starts at 22.
bool valid_data_url(const std::string& url) {
    const std::string head = "data:image/";
    const std::string marker = ";base64,";
    if (!url.starts_with(head)) return false;
    const size_t at = url.find(marker, head.size());
    // Refuses a missing marker, an empty subtype and a marker that starts beyond byte 64.
    if (at == std::string::npos || at == head.size() || at > 64) return false;
    for (size_t i = head.size(); i < at; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '.' && c != '+' && c != '-') return false;
    }
    const size_t start = at + marker.size();
    // The size test refuses an empty payload before any decoding.
    return start < url.size() && crypto::base64_decode(std::string_view(url).substr(start)).has_value();
}

std::string media_url(const std::string& origin, const std::string& style, const std::string& name) {
    if (style == "HTTP") return "HTTP" + origin.substr(4) + "/media/" + name;
    if (style == "relative") return "/media/" + name;
    if (style == "404") return origin + "/media/missing/" + name;
    return origin + "/media/" + name;
}

// Runs without the cloud lock, so it may read only the job copy it is given and must not reach
// into the shared state.
json make_result(const Job& job, MediaFactory& media, const std::string& origin) {
    const json& req = job.request;
    if (job.kind == "video") {
        // The result reports this length from the pricing code, which need not equal the requested
        // duration.
        const int secs = static_cast<int>(pricing::video_seconds(req.value("duration_s", int64_t{0})));
        const FrameSize size = frame_for_ratio(req.value("ratio", std::string()), 360);
        const std::string name = media.video(size, secs);
        return {{"video_url", media_url(origin, job.plan.url_style, name)},
                {"duration_s", secs},
                {"width", size.width},
                {"height", size.height}};
    }
    const std::string ratio = req.value("ratio", std::string());
    const FrameSize size = ratio.empty() ? FrameSize{512, 768} : frame_for_ratio(ratio, 512);
    // validate_job lets n be 0, which yields one image here.
    const int count = std::clamp(static_cast<int>(req.value("n", int64_t{0})), 1, kMaxImages);
    json urls = json::array();
    for (int i = 0; i < count; ++i)
        urls.push_back(media_url(origin, job.plan.url_style, media.image(size, i, job.plan.image_format)));
    return {{"image_urls", urls}};
}

// Markers are applied in the order they stand in the prompt, so a later one overwrites what an
// earlier one set in the same field. Unknown keys are ignored.
void apply_markers(PostPlan& p, const std::string& prompt) {
    // The first argument may not contain a colon, the second may: "[[fail:E_X:too big: 9]]" gives
    // "fail", "E_X" and "too big: 9". An argument left out reads as an empty string.
    static const std::regex marker(R"(\[\[([a-z_]+)(?::([^:\]]*))?(?::([^\]]*))?\]\])");
    for (std::sregex_iterator it(prompt.begin(), prompt.end(), marker), end; it != end; ++it) {
        const std::string key = (*it)[1], a = (*it)[2], b = (*it)[3];
        if (key == "fail") {
            p.plan.outcome = "failed";
            p.plan.error_code = a;
            p.plan.error_msg = b.empty() ? "generation failed" : b;
        } else if (key == "cancel") {
            p.plan.outcome = "canceled";
        } else if (key == "no_video_url") {
            p.plan.outcome = "no_video_url";
        } else if (key == "no_id") {
            p.kind = PostPlan::Kind::NoId;
        } else if (key == "http") {
            p.kind = PostPlan::Kind::HttpError;
            // atoi gives 0 for missing or non-numeric text, which the clamp turns into 400; 700
            // becomes 599.
            p.status = std::clamp(std::atoi(a.c_str()), 400, 599);
            p.body = {{"code", b}, {"message", "refused by marker"}};
        } else if (key == "url" && one_of(a, {"http", "HTTP", "relative", "404"})) {
            // A style outside the list leaves the plan as it was, whereas apply_plan_fields throws
            // on one.
            p.plan.url_style = a;
        } else if (key == "format" && one_of(a, {"jpeg", "png", "webp"})) {
            p.plan.image_format = a;
        } else if (key == "polls") {
            p.plan.timing = "polls";
            p.plan.polls = std::max(1, std::atoi(a.c_str()));
        } else if (key == "instant" || key == "manual") {
            p.plan.timing = key;
        }
    }
}

// Takes the first entry whose "match" text occurs in the prompt; an entry without one fits every
// prompt. The entry is removed, so it serves a single job.
std::optional<json> take_scripted(DevSettings& dev, const std::string& prompt) {
    for (auto it = dev.job_outcomes.begin(); it != dev.job_outcomes.end(); ++it) {
        const std::string match = it->value("match", std::string());
        if (match.empty() || prompt.find(match) != std::string::npos) {
            // Copied first, because erase destroys the element.
            json entry = *it;
            dev.job_outcomes.erase(it);
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace

void validate_job(const json& body, const State& st, const std::string& origin) {
    if (!body.is_object()) throw param_error("body must be a JSON object");
    // This also proves that the keys exist. The plain body["kind"], body["prompt"] and
    // body["first_frame"] reads below depend on it, since operator[] on a const json must not be
    // given a missing key.
    for (const char* key :
         {"client_task_id", "first_frame", "kind", "model", "prompt", "quality", "ratio", "resolution"})
        fields::text(body, key);
    const int64_t duration = fields::integer(body, "duration_s");
    const int64_t n = fields::integer(body, "n");
    const std::string kind = body["kind"];
    if (kind != "video" && kind != "image") throw param_error("kind must be video or image");
    if (fields::trim(body["prompt"]).empty()) throw param_error("prompt is empty");
    // Zero passes for both duration_s and n, but the members themselves must be present.
    if (duration < 0 || duration > kMaxVideoSeconds)
        throw param_error("duration_s must be from 0 to " + std::to_string(kMaxVideoSeconds));
    if (n < 0 || n > kMaxImages) throw param_error("n must be from 0 to " + std::to_string(kMaxImages));
    const std::string first_frame = body["first_frame"];
    // An empty string means no first frame.
    if (!first_frame.empty() && !upload_for_url(st, origin, first_frame))
        throw param_error("first_frame must be the URL of an uploaded file");
    if (!body.contains("ref_images") || !body["ref_images"].is_array())
        throw param_error("ref_images must be an array");
    size_t i = 0;
    for (const auto& ref : body["ref_images"]) {
        const std::string where = "ref_images[" + std::to_string(i++) + "]";
        if (!ref.is_string()) throw param_error(where + " must be a string");
        const std::string& s = ref.get_ref<const std::string&>();
        if (!s.starts_with("http://") && !s.starts_with("https://") && !valid_data_url(s))
            throw param_error(where + " must be an http(s) URL or an image data URL");
    }
}

// Costs 0 when pricing returns no price. Missing members take defaults, but one of the wrong type
// makes value() throw, so the body should have passed validate_job.
int64_t job_price(const json& body) {
    pricing::Request r;
    r.kind = body.value("kind", std::string());
    r.duration_s = body.value("duration_s", int64_t{0});
    r.n = body.value("n", int64_t{0});
    r.resolution = body.value("resolution", std::string());
    r.quality = body.value("quality", std::string());
    return pricing::price(r).value_or(0);
}

// Absent members keep the plan's present values, which lets a scripted entry be laid over the
// defaults. The fields are written before they are checked, so after a throw the plan holds the
// refused values.
void apply_plan_fields(JobPlan& plan, const json& given) {
    plan.outcome = fields::text_or(given, "outcome", plan.outcome);
    plan.timing = fields::text_or(given, "timing", plan.timing);
    plan.polls = static_cast<int>(fields::integer_or(given, "polls", plan.polls));
    plan.url_style = fields::text_or(given, "url_style", plan.url_style);
    plan.image_format = fields::text_or(given, "image_format", plan.image_format);
    plan.error_code = fields::text_or(given, "error_code", plan.error_code);
    plan.error_msg = fields::text_or(given, "error_msg", plan.error_msg);
    if (!one_of(plan.outcome, {"succeeded", "failed", "canceled", "no_video_url", "http_error", "no_id"}))
        throw param_error("outcome must be succeeded, failed, canceled, no_video_url, http_error or no_id");
    if (!one_of(plan.timing, {"instant", "polls", "manual"}))
        throw param_error("timing must be instant, polls or manual");
    if (plan.polls < 1) throw param_error("polls must be at least 1");
    if (!one_of(plan.url_style, {"http", "HTTP", "relative", "404"}))
        throw param_error("url_style must be http, HTTP, relative or 404");
    if (!one_of(plan.image_format, {"jpeg", "png", "webp"}))
        throw param_error("image_format must be jpeg, png or webp");
}

PostPlan plan_post(DevSettings& dev, const std::string& prompt, bool markers) {
    PostPlan p;
    // A copy, so one job's script and markers do not alter the defaults for later jobs.
    p.plan = dev.job_defaults;
    if (auto scripted = take_scripted(dev, prompt)) {
        apply_plan_fields(p.plan, *scripted);
        if (p.plan.outcome == "http_error") {
            p.kind = PostPlan::Kind::HttpError;
            p.status = static_cast<int>(scripted->value("status", int64_t{500}));
            p.body = scripted->value("body", json::object());
        } else if (p.plan.outcome == "no_id") {
            p.kind = PostPlan::Kind::NoId;
        }
        // These two outcomes concern the answer to the POST and now live in kind. Left in the
        // plan, they would reach the last branch of conclude_job and fail the job.
        if (p.kind != PostPlan::Kind::Create) p.plan.outcome = "succeeded";
    }
    // Applied last, so a marker overwrites a plan field set by the script or the defaults.
    if (markers) apply_markers(p, prompt);
    return p;
}

bool job_finished(const Job& job) {
    return job.status == "succeeded" || job.status == "failed" || job.status == "canceled";
}

// The caller must hold lk; it is held again on return, but other threads may have changed the
// state in between.
void conclude_job(Cloud& cloud, MediaFactory& media, std::unique_lock<std::mutex>& lk, const std::string& job_id,
                  const std::optional<JobPlan>& plan) {
    // Looked up by id each time, because a pointer from before the unlock may be stale after it.
    auto find = [&]() -> Job* {
        auto it = cloud.state().jobs.find(job_id);
        return it == cloud.state().jobs.end() ? nullptr : &it->second;
    };
    Job* job = find();
    if (!job || job_finished(*job)) return;
    if (plan) job->plan = *plan;
    // make_result reads this copy while the lock is free and the stored job may change.
    const Job snapshot = *job;

    json result;
    std::string media_error;
    if (snapshot.plan.outcome == "succeeded") {
        lk.unlock();
        try {
            // A std::exception becomes text here, so control still reaches the relock and the job
            // ends as failed.
            result = make_result(snapshot, media, cloud.origin());
        } catch (const std::exception& e) { media_error = e.what(); }
        lk.lock();
        job = find();
        // While the lock was free, another request may have removed the job or finished it.
        // Without this second check it could be concluded and charged twice.
        if (!job || job_finished(*job)) return;
    }

    job->finished_ms = now_ms();
    // Tested first, because the planned outcome still reads "succeeded" when making the media
    // failed.
    if (!media_error.empty()) {
        job->status = "failed";
        job->error_code = "E_PROVIDER_ERROR";
        job->error_msg = fields::utf8_prefix(media_error, 400);
    } else if (snapshot.plan.outcome == "succeeded") {
        job->status = "succeeded";
        job->result = result;
        auto user = cloud.state().users.find(job->user_id);
        // The price is charged only on this branch. If the user no longer exists, the job still
        // succeeds and nothing is charged.
        if (user != cloud.state().users.end()) cloud.charge(user->second, job->kind, job->price, job->id);
    } else if (snapshot.plan.outcome == "no_video_url") {
        job->status = "succeeded";
        // Succeeds with an empty result, without making media or charging.
        job->result = json::object();
    } else if (snapshot.plan.outcome == "canceled") {
        job->status = "canceled";
        job->error_code = snapshot.plan.error_code;
        job->error_msg = snapshot.plan.error_msg.empty() ? "job canceled" : snapshot.plan.error_msg;
    } else {
        job->status = "failed";
        job->error_code = snapshot.plan.error_code;
        job->error_msg = snapshot.plan.error_msg;
    }
    cloud.commit();
}

void poll_job(Cloud& cloud, MediaFactory& media, std::unique_lock<std::mutex>& lk, const std::string& job_id) {
    // Throws std::out_of_range for an unknown id, so the caller has to check it. The reference
    // must not be used after conclude_job, which may release the lock.
    Job& job = cloud.state().jobs.at(job_id);
    if (job_finished(job)) return;
    ++job.polls;
    // With polls 3, the first two reads report "running" and the third concludes the job. A
    // "manual" job does not fall due by reading; it waits for a direct call to conclude_job.
    const bool due = job.plan.timing == "instant" || (job.plan.timing == "polls" && job.polls >= job.plan.polls);
    if (!due) {
        job.status = "running";
        cloud.commit();
        return;
    }
    conclude_job(cloud, media, lk, job_id);
}

json job_view(const Job& job) {
    json v = {{"id", job.id},
              {"status", job.status},
              {"kind", job.kind},
              {"client_task_id", job.request.value("client_task_id", std::string())},
              {"created_at", iso_utc(job.created_ms)},
              {"credits", job.price}};
    // A missing result is shown as {}, so a succeeded job has an object there.
    if (job.status == "succeeded") v["result"] = job.result.is_null() ? json::object() : job.result;
    if (job.status == "failed" || job.status == "canceled") {
        v["error_code"] = job.error_code;
        v["error_msg"] = job.error_msg;
    }
    return v;
}

}  // namespace devcloud
