#include "queue/job_worker.h"

#include "cloud/base64.h"
#include "core/app_error.h"
#include "core/sha256.h"
#include "db/ids.h"
#include "queue/failure_messages.h"
#include "queue/job_account.h"
#include "queue/passing_answers.h"
#include "queue/take_store.h"
#include "queue/task_request.h"
#include "queue/task_status.h"
#include "services/cloud_settings.h"
#include "services/settings.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <chrono>
#include <fstream>

namespace velmora::queue {
namespace {
// A failed job's own code is kept only when it is one the front end knows how to explain.
const char* kept_job_code(const std::optional<std::string>& code) {
    static constexpr const char* kKept[] = {
        "E_PARAM", "E_QUOTA", "E_RATE_LIMIT", "E_CONTENT_BLOCKED", "E_INSUFFICIENT_CREDITS", "E_PROVIDER_UNCONFIGURED"};
    for (const char* kept : kKept)
        if (code && *code == kept) return kept;
    return "E_PROVIDER";
}

struct TaskRow {
    std::string kind, request;
    std::optional<std::string> provider_task_id;
    SignInIdentity job;                         // the sign-in the kept job was posted under, as far as known
    std::optional<std::string> passing_answer;  // what the row shows its job's reads met
    // Queued with a job id: a retry of a task whose job was posted earlier.
    bool retried = false;
};

std::optional<TaskRow> read_active_row(db::Pool& pool, const std::string& id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, where_active("SELECT kind, request, provider_task_id, job_service, job_account_id, "
                                                 "job_account_email, passing_answer, status FROM gen_task WHERE id = ? "
                                                 "AND "));
        st.bind(1, id);
        if (!st.executeStep()) return std::nullopt;
        db::Row row(st);
        TaskRow task{row.text("kind"), row.text("request"), row.opt_text("provider_task_id"), read_job_sign_in(row),
                     row.opt_text("passing_answer")};
        task.retried = task.provider_task_id && parse_status(row.text("status")) == TaskStatus::queued;
        return task;
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
}

// A retry that posts its job again first drops the old job's id (and its sign-in), so that a
// restart during the post never resumes the old job.
void forget_job(db::Pool& pool, const std::string& id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, where_active("UPDATE gen_task SET provider_task_id=NULL, job_service=NULL, "
                                                 "job_account_id=NULL, job_account_email=NULL WHERE id=? AND "));
        st.bind(1, id);
        st.exec();
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
}

bool cancelled(db::Pool& pool, const std::string& id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, "SELECT status FROM gen_task WHERE id = ?");
        st.bind(1, id);
        return st.executeStep() && parse_status(st.getColumn(0).getString()) == TaskStatus::canceled;
    } catch (const std::exception&) {
        return false;  // a failed check is not a cancellation: polling goes on
    }
}

std::string id_or_placeholder(const std::optional<std::string>& id) { return id ? *id : "_"; }

// Sniffs an image's real format from its first bytes.
std::string image_extension(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "png";
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return "webp";
    return "jpg";
}

Json job_body(const std::string& id, const TaskRow& row, const TaskRequest& req, db::Pool& pool,
              const MediaStore& media) {
    Json refs = Json::array();
    for (const auto& path : req.ref_paths) {
        if (path.rfind("http", 0) == 0) {
            refs.push_back(path);
            continue;
        }
        try {
            if (auto url = data_url(media.resolve(path))) refs.push_back(*url);
        } catch (const AppError&) {
            // A stored path that escapes the media directory is left out like an unreadable file.
        }
    }
    Json body = Json::object();
    body["client_task_id"] = id;
    body["duration_s"] = req.duration_s;
    body["first_frame"] = req.first_frame;
    body["kind"] = row.kind;
    body["model"] = settings::get_or(pool, row.kind == "image" ? "model_image" : "model_video", "");
    body["n"] = req.n;
    body["prompt"] = req.prompt;
    body["quality"] = req.quality;
    body["ratio"] = req.ratio;
    body["ref_images"] = refs;
    body["resolution"] = req.resolution.empty() ? settings::get_or(pool, "resolution", "720p") : req.resolution;
    return body;
}

// Keeps the id of a job just posted, with its sign-in, whatever became of the task meanwhile: a
// row still "submitted" turns "polling", any other keeps its status, so that a cancelled task's
// retry takes the job up instead of posting it again. Returns whether this run follows the job.
bool keep_job(db::Pool& pool, const AppHandle& app, const std::string& id, const std::string& provider_id,
              const SignInIdentity& sign_in) {
    bool following = false;
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(
            *conn,
            "UPDATE gen_task SET provider_task_id=?, job_service=?, job_account_id=?, job_account_email=?, "
            "status=CASE status WHEN 'submitted' THEN 'polling' ELSE status END, updated_at=? "
            "WHERE id=? RETURNING status");
        st.bind(1, provider_id);
        bind_job_sign_in(st, 2, sign_in);
        st.bind(5, db::now_ms());
        st.bind(6, id);
        following = st.executeStep() && parse_status(st.getColumn(0).getString()) == TaskStatus::polling;
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
    emit_task(pool, app, id);
    return following;
}

// A request that waits for a sign-in: signed out (an account switch passes through it), or the
// sign-in it was made as ended or was replaced meanwhile (it is never sent again under another).
bool awaits_sign_in(const AppError& e) {
    const std::string_view code = e.code();
    return code == "E_NOT_LOGGED_IN" || code == "E_AUTH_EXPIRED";
}

// Posts the job as the sign-in stored now and keeps its id with that sign-in; returns the first job
// state, none when the task was cancelled (or cancelled and queued again) during the post.
std::optional<JobState> submit(db::Pool& pool, const AppHandle& app, const MediaStore& media, const CloudClient& cloud,
                               const std::string& id, const TaskRow& row, const TaskRequest& req,
                               std::string& provider_id, SignInIdentity& sign_in) {
    set_status(pool, app, id, TaskStatus::submitted);
    // Made as the sign-in stored now, when it is this service's; never sent again under another.
    // With none known here (the pair is another service's, or its account cannot be told just now)
    // it goes as any request does: to another address without a token, so an unreachable service
    // still fails as the network and a refusal there asks for a sign-in.
    const auto stored = signed_in(cloud);
    sign_in = {cloud.base(), stored ? stored->account : CloudAccount{}};
    const Json body = job_body(id, row, req, pool, media);
    Json reply;
    try {
        reply =
            stored ? cloud.authed_as(sign_in, "POST", "/v1/ai/jobs", body) : cloud.authed("POST", "/v1/ai/jobs", body);
    } catch (const AppError& e) {
        if (stored && awaits_sign_in(e)) throw AppError(e.code(), sign_in_changed_message(row.kind, e.detail()));
        // Nothing tells whether the service made the job: it cannot be asked for by the task's id.
        if (cloud::may_have_been_carried_out(e)) throw AppError(e.code(), maybe_posted_message(e.detail()));
        throw;
    }
    // An answer without the job's id may still come from a service that made it.
    auto job_id = reply.find("id");
    if (job_id == reply.end() || !job_id->is_string() || job_id->get<std::string>().empty())
        throw AppError("E_SERVER", maybe_posted_message("no job id in response"));
    provider_id = job_id->get<std::string>();
    if (!keep_job(pool, app, id, provider_id, sign_in)) return std::nullopt;
    return parse_job(reply);
}

JobState read_job(const CloudClient& cloud, const std::string& provider_id, const SignInIdentity& job) {
    return parse_job(cloud.authed_as(job, "GET", "/v1/ai/jobs/" + cloud::path_segment(provider_id)));
}

// A read of a job that can never succeed: the id names no job a request could ask for ("E_PARAM"
// before any request), or the service refused it for good (410 expired, 403, 414, ...; a 401 is
// the sign-in's own refusal, not the job's).
bool refused_for_good(const AppError& e) {
    if (const auto* refused = dynamic_cast<const cloud::RefusedRequest*>(&e)) return refused->status() != 401;
    return std::string_view(e.code()) == "E_PARAM";
}

// The job a task follows is over for good: the service will never answer for it again.
struct JobGone {
    AppError why;
};

// One read of the job the task follows, told to `answers`; none when it failed for a passing
// reason or waits for a sign-in. Throws JobGone, the other-sign-in failure when another service is
// set or another account signed in (the job stays), UnansweredJob at the bound of answers that are
// not the service's own, or the read's own failure (also when the account signed in cannot be told:
// the job stays).
std::optional<JobState> read_followed(db::Pool& pool, const CloudClient& cloud, PassingAnswers& answers,
                                      const std::string& kind, const std::string& provider_id,
                                      const SignInIdentity& job) {
    refuse_other_sign_in(pool, kind, job, stored_sign_in());
    try {
        JobState state = read_job(cloud, provider_id, job);
        answers.answered();
        return state;
    } catch (const cloud::PassingFailure& passing) {
        answers.met(passing);
        return std::nullopt;
    } catch (const AppError& e) {
        if (awaits_sign_in(e)) {
            // Not sent under the sign-in stored now: when that is another account's, the task names
            // the job's; signed out, it waits.
            refuse_other_sign_in(pool, kind, job, signed_in(cloud));
            return std::nullopt;
        }
        if (!refused_for_good(e)) throw;
        if (std::string_view(e.code()) == "E_NOT_FOUND" && job.account.known()) {
            const auto now = signed_in(cloud);
            if (!now) throw;
            refuse_other_sign_in(pool, kind, job, now);
        }
        throw JobGone{e};
    }
}

// Drops a job gone for good; the failure says the retry makes it anew.
[[noreturn]] void drop_gone_job(db::Pool& pool, const std::string& id, const std::string& kind, const JobGone& gone) {
    forget_job(pool, id);
    throw AppError(gone.why.code(), job_gone_message(kind, gone.why.detail()));
}

// What the service says of a job whose id the task kept.
struct KeptJob {
    JobState state;
    std::optional<JobGone> gone;
};

// Waits `delay` before the next read of the job: true when the queue stops or the task is cancelled
// meanwhile. Another service set or another account signed in meanwhile ends the run within
// seconds, keeping the job, so that the queue goes on.
bool wait_for_next_read(db::Pool& pool, StopSignal& stop, std::chrono::milliseconds delay, const std::string& id,
                        const std::string& kind, const SignInIdentity& job) {
    constexpr std::chrono::milliseconds kLookAgain{2'000};
    for (auto left = delay;; left -= kLookAgain) {
        if (stop.wait_for(std::min(left, kLookAgain)) || cancelled(pool, id)) return true;
        if (left <= kLookAgain) return false;
        refuse_other_sign_in(pool, kind, job, stored_sign_in());
    }
}

// Asks "does this job still stand", asking again at the poll's own delays while the asking fails
// for a passing reason; none when the queue stops or the task is cancelled meanwhile.
std::optional<KeptJob> ask_kept_job(db::Pool& pool, StopSignal& stop, const settings::PollDelays& delays,
                                    const CloudClient& cloud, PassingAnswers& answers, const std::string& id,
                                    const TaskRow& row) {
    for (auto delay = delays.first;; delay = delays.after(delay)) {
        try {
            if (auto state = read_followed(pool, cloud, answers, row.kind, *row.provider_task_id, row.job))
                return KeptJob{std::move(*state), std::nullopt};
        } catch (const JobGone& gone) { return KeptJob{{}, gone}; }
        if (wait_for_next_read(pool, stop, delay, id, row.kind, row.job)) return std::nullopt;
    }
}

// Returns false when the task was cancelled meanwhile and nothing was stored.
bool store_video(db::Pool& pool, const MediaStore& media, const CloudClient& cloud, const std::string& id,
                 const std::string& provider_id, const TaskRequest& req, const JobState& job) {
    const auto target = media.allocate(req.project_id + "/episodes/" + id_or_placeholder(req.episode_id) + "/shots/" +
                                           id_or_placeholder(req.shot_id) + "/takes",
                                       "mp4");
    cloud.download_to_file(*job.video_url, target.absolute);
    if (cancelled(pool, id)) {  // cancelled during the download: no take for it
        std::filesystem::remove(target.absolute);
        return false;
    }
    try {
        store_take(pool, {.task_id = id,
                          .provider_task_id = provider_id,
                          .shot_id = req.shot_id,
                          .file_path = target.path,
                          .thumb_path = std::nullopt,
                          .duration_s = static_cast<double>(req.duration_s),
                          .sha256 = sha256_file(target.absolute)});
    } catch (const std::exception&) {
        std::filesystem::remove(target.absolute);  // no take holds it; the retry fetches it again
        throw;
    }
    return true;
}

// `stored`: how many of the job's images, in their order, an earlier run stored already.
bool store_images(db::Pool& pool, const MediaStore& media, const CloudClient& cloud, const std::string& id,
                  const std::string& provider_id, const TaskRequest& req, const JobState& job, size_t stored) {
    const std::string subdir = req.project_id + "/assets/" + id_or_placeholder(req.asset_id) + "/gen";
    for (size_t i = stored; i < job.image_urls.size(); ++i) {
        const std::string& url = job.image_urls[i];
        if (cancelled(pool, id)) return false;
        std::string file_path;
        std::optional<std::string> thumb_path;
        if (url.rfind("http", 0) == 0) {
            file_path = url;
            thumb_path = url;
        } else {
            const std::string bytes = cloud.download(url);
            file_path = media.save_bytes(subdir, image_extension(bytes), bytes).path;
            thumb_path = media.make_image_thumb(file_path);
        }
        store_take(pool, {.task_id = id,
                          .provider_task_id = provider_id,
                          .shot_id = std::nullopt,
                          .file_path = file_path,
                          .thumb_path = thumb_path,
                          .duration_s = std::nullopt,
                          .sha256 = std::nullopt});
    }
    return true;
}

// A result the service made: a succeeded job with its media.
bool made(const JobState& job) { return job.status == "succeeded" && (job.video_url || !job.image_urls.empty()); }

// A job that ended at the service with nothing to fetch: it does not stand.
bool ended_unmade(const JobState& job) {
    return job.status == "failed" || job.status == "canceled" || (job.status == "succeeded" && !made(job));
}

// The job a run follows, with the sign-in it was posted under.
struct Followed {
    std::string provider_id;
    SignInIdentity sign_in;
    JobState job;
};

// The job this run follows: a kept job that still stands is taken up (nothing posted, nothing
// charged; its own end decides), any other is posted anew. None when the run ends quietly.
std::optional<Followed> follow_job(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop,
                                   const settings::PollDelays& delays, const CloudClient& cloud,
                                   PassingAnswers& answers, const std::string& id, const TaskRow& row,
                                   const TaskRequest& req) {
    Followed followed;
    if (row.provider_task_id) {
        const auto asked = ask_kept_job(pool, stop, delays, cloud, answers, id, row);
        if (!asked) return std::nullopt;
        // A task resumed after a restart learns its job's end as a poll would; only a job gone
        // for good is told here, as what its retry will do.
        if (asked->gone && !row.retried) drop_gone_job(pool, id, row.kind, *asked->gone);
        if (!asked->gone && !(row.retried && ended_unmade(asked->state))) {
            followed.provider_id = *row.provider_task_id;
            followed.sign_in = row.job;
            followed.job = asked->state;
            if (row.retried) set_status(pool, app, id, TaskStatus::polling);
            return followed;
        }
        forget_job(pool, id);
    }
    auto posted = submit(pool, app, media, cloud, id, row, req, followed.provider_id, followed.sign_in);
    if (!posted) return std::nullopt;
    followed.job = std::move(*posted);
    return followed;
}
}  // namespace

JobState parse_job(const Json& reply) {
    JobState job;
    if (!reply.is_object()) return job;
    auto text_member = [](const Json& o, const char* key) -> std::optional<std::string> {
        if (!o.is_object()) return std::nullopt;
        auto it = o.find(key);
        return it != o.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    job.status = text_member(reply, "status").value_or("");
    const auto result = reply.find("result");
    if (result != reply.end() && result->is_object()) {
        job.video_url = text_member(*result, "video_url");
        auto images = result->find("image_urls");
        if (images != result->end() && images->is_array())
            for (const auto& u : *images)
                if (u.is_string()) job.image_urls.push_back(u.get<std::string>());
    }
    job.error_code = text_member(reply, "error_code");
    job.error_msg = text_member(reply, "error_msg");
    return job;
}

std::optional<std::string> data_url(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    const std::string ext = file.extension().string();
    const char* mime = ext == ".webp" ? "image/webp" : ext == ".png" ? "image/png" : "image/jpeg";
    return std::string("data:") + mime + ";base64," + cloud::base64_encode(bytes);
}

void run_task(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop, const std::string& id) {
    const auto row = read_active_row(pool, id);
    if (!row) return;
    const auto req = TaskRequest::parse(row->request);
    if (!req) throw AppError::param("bad request snapshot");
    // A video whose shot is gone has nowhere to go: nothing is posted, asked or fetched for it.
    const auto target_gone = [&] { return row->kind == "video" && shot_gone(pool, req->shot_id); };
    if (target_gone()) throw AppError("E_NOT_FOUND", target_gone_message());
    const CloudClient cloud = settings::cloud_client(pool);
    const settings::PollDelays delays = settings::poll_delays(pool);
    PassingAnswers answers(pool, app, id, row->passing_answer, settings::foreign_answer_limit(pool));

    auto followed = follow_job(pool, app, media, stop, delays, cloud, answers, id, *row, *req);
    if (!followed) return;
    JobState& job = followed->job;
    for (auto delay = delays.first; job.status != "succeeded"; delay = delays.after(delay)) {
        if (job.status == "failed" || job.status == "canceled")
            throw AppError(kept_job_code(job.error_code), job.error_msg.value_or(""));
        if (wait_for_next_read(pool, stop, delay, id, row->kind, followed->sign_in)) return;
        try {
            if (auto read = read_followed(pool, cloud, answers, row->kind, followed->provider_id, followed->sign_in))
                job = *read;
        } catch (const JobGone& gone) { drop_gone_job(pool, id, row->kind, gone); }
    }

    if (row->kind != "video" && row->kind != "image") throw AppError::param("unknown task kind " + row->kind);
    if (row->kind == "video" && !job.video_url) throw AppError("E_SERVER", "no video url");
    if (target_gone()) throw AppError("E_NOT_FOUND", target_gone_message());  // deleted while the job ran
    bool stored = false;
    try {
        // A job taken up keeps the takes an earlier run stored of it: a video stored already
        // stands (a cancel that came just after it), images go on in their order.
        const std::string& provider_id = followed->provider_id;
        const size_t kept = count_takes(pool, id, provider_id);
        stored = row->kind == "video" ? kept > 0 || store_video(pool, media, cloud, id, provider_id, *req, job)
                                      : store_images(pool, media, cloud, id, provider_id, *req, job, kept);
    } catch (const cloud::RefusedDownload& e) {
        forget_job(pool, id);
        throw AppError(e.code(), result_gone_message(row->kind, e.detail()));
    } catch (const std::exception& e) {
        if (target_gone()) throw AppError("E_NOT_FOUND", target_gone_message());  // deleted during the download
        const AppError error = AppError::from(e);
        throw AppError(error.code(), not_stored_message(row->kind, error.detail()));
    }
    if (stored) set_status(pool, app, id, TaskStatus::succeeded);
}
}  // namespace velmora::queue
