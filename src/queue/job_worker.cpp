#include "queue/job_worker.h"

#include "cloud/base64.h"
#include "core/app_error.h"
#include "core/sha256.h"
#include "db/ids.h"
#include "queue/take_store.h"
#include "queue/task_request.h"
#include "queue/task_status.h"
#include "services/cloud_settings.h"
#include "services/settings.h"

#include <SQLiteCpp/Statement.h>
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
    // Queued with a job id: a retry of a task whose job was posted earlier.
    bool retried = false;
};

std::optional<TaskRow> read_active_row(db::Pool& pool, const std::string& id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(
            *conn, where_active("SELECT kind, request, provider_task_id, status FROM gen_task WHERE id = ? AND "));
        st.bind(1, id);
        if (!st.executeStep()) return std::nullopt;
        db::Row row(st);
        TaskRow task{row.text("kind"), row.text("request"), row.opt_text("provider_task_id")};
        task.retried = task.provider_task_id && parse_status(row.text("status")) == TaskStatus::queued;
        return task;
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
}

// A retry that posts its job again first drops the old job's id, so that a restart during the
// post never resumes the old job.
void forget_job(db::Pool& pool, const std::string& id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, where_active("UPDATE gen_task SET provider_task_id=NULL WHERE id=? AND "));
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

// Posts the job and records its provider id with "polling"; returns the first job state.
JobState submit(db::Pool& pool, const AppHandle& app, const MediaStore& media, const CloudClient& cloud,
                const std::string& id, const TaskRow& row, const TaskRequest& req, std::string& provider_id) {
    set_status(pool, app, id, TaskStatus::submitted);
    const Json reply = cloud.authed("POST", "/v1/ai/jobs", job_body(id, row, req, pool, media));
    auto job_id = reply.find("id");
    if (job_id == reply.end() || !job_id->is_string() || job_id->get<std::string>().empty())
        throw AppError("E_SERVER", "no job id in response");
    provider_id = job_id->get<std::string>();
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(
            *conn,
            where_active("UPDATE gen_task SET provider_task_id=?, status='polling', updated_at=? WHERE id=? AND "));
        st.bind(1, provider_id);
        st.bind(2, db::now_ms());
        st.bind(3, id);
        st.exec();
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
    emit_task(pool, app, id);
    return parse_job(reply);
}

JobState read_job(const CloudClient& cloud, const std::string& provider_id) {
    return parse_job(cloud.authed("GET", "/v1/ai/jobs/" + cloud::path_segment(provider_id)));
}

// A read that failed for a passing reason keeps what was known of the job.
void reread_job(const CloudClient& cloud, const std::string& provider_id, JobState& job) {
    try {
        job = read_job(cloud, provider_id);
    } catch (const cloud::PassingFailure&) {}
}

// What the service says of a job whose id the task kept.
struct KeptJob {
    JobState state;
    // The job is over for good: the service does not know it, or its id names no job at all.
    std::optional<AppError> gone;
};

// Asks "does this job still stand", asking again at the poll's own delay while the asking fails
// for a passing reason; none when the queue stops or the task is cancelled meanwhile.
std::optional<KeptJob> ask_kept_job(db::Pool& pool, StopSignal& stop, const CloudClient& cloud, const std::string& id,
                                    const std::string& provider_id) {
    for (double delay = 5.0;; delay = next_poll_delay(delay)) {
        try {
            return KeptJob{read_job(cloud, provider_id), std::nullopt};
        } catch (const cloud::PassingFailure&) {
        } catch (const AppError& e) {
            // An id the service cannot read (empty, "." or "..") fails before any request with E_PARAM.
            const std::string_view code = e.code();
            if (code != "E_NOT_FOUND" && code != "E_PARAM") throw;
            return KeptJob{{}, e};
        }
        if (stop.wait_for(std::chrono::duration<double>(delay)) || cancelled(pool, id)) return std::nullopt;
    }
}

// Returns false when the task was cancelled meanwhile and nothing was stored.
bool store_video(db::Pool& pool, const MediaStore& media, const CloudClient& cloud, const std::string& id,
                 const TaskRequest& req, const JobState& job) {
    const auto target = media.allocate(req.project_id + "/episodes/" + id_or_placeholder(req.episode_id) + "/shots/" +
                                           id_or_placeholder(req.shot_id) + "/takes",
                                       "mp4");
    cloud.download_to_file(*job.video_url, target.absolute);
    if (cancelled(pool, id)) {  // cancelled during the download: no take for it
        std::filesystem::remove(target.absolute);
        return false;
    }
    store_take(pool, {.task_id = id,
                      .shot_id = req.shot_id,
                      .file_path = target.path,
                      .thumb_path = std::nullopt,
                      .duration_s = static_cast<double>(req.duration_s),
                      .sha256 = sha256_file(target.absolute)});
    return true;
}

// `stored`: how many of the job's images, in their order, an earlier run stored already.
bool store_images(db::Pool& pool, const MediaStore& media, const CloudClient& cloud, const std::string& id,
                  const TaskRequest& req, const JobState& job, size_t stored) {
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

// The job a run follows, with whether this run posted it.
struct Followed {
    std::string provider_id;
    JobState job;
    bool posted = false;
};

const char* result_words(const std::string& kind) { return kind == "video" ? "这段视频" : "这些图片"; }

// The failure of a result made and charged for that could not be fetched or stored this time:
// the task keeps its job, and its retry fetches the result again.
std::string not_stored_message(const std::string& kind, const std::string& detail) {
    return std::string(kind == "video" ? "视频" : "图片") + "已生成，只是下载或保存到本机时失败。重试会重新获取" +
           result_words(kind) + "，不会重新生成，也不会再次扣费。原因：" + detail;
}

// A job or result that is gone for good: the task drops the job, and its retry posts a new one.
const char* kAnewAtCost = "，按正常价格扣费。原因：";
std::string result_gone_message(const std::string& kind, const std::string& detail) {
    return std::string(kind == "video" ? "视频" : "图片") + "已生成并已扣费，但服务端已不再提供" + result_words(kind) +
           "的文件。重试会作为新任务重新生成" + result_words(kind) + kAnewAtCost + detail;
}
std::string job_gone_message(const std::string& kind, const std::string& detail) {
    return std::string("服务端已查不到这个生成任务。重试会作为新任务重新生成") + result_words(kind) + kAnewAtCost +
           detail;
}

// The job this run follows: a kept job that still stands is taken up (nothing posted, nothing
// charged; its own end decides), any other is posted anew. None when the run ends quietly.
std::optional<Followed> follow_job(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop,
                                   const CloudClient& cloud, const std::string& id, const TaskRow& row,
                                   const TaskRequest& req) {
    Followed followed;
    if (row.provider_task_id) {
        const auto asked = ask_kept_job(pool, stop, cloud, id, *row.provider_task_id);
        if (!asked) return std::nullopt;
        // A task resumed after a restart learns its job's end as a poll would; only a job gone
        // for good is told here, as what its retry will do.
        if (asked->gone && !row.retried) {
            forget_job(pool, id);
            throw AppError(asked->gone->code(), job_gone_message(row.kind, asked->gone->detail()));
        }
        if (!asked->gone && !(row.retried && ended_unmade(asked->state))) {
            followed.provider_id = *row.provider_task_id;
            followed.job = asked->state;
            if (row.retried) set_status(pool, app, id, TaskStatus::polling);
            return followed;
        }
        forget_job(pool, id);
    }
    followed.job = submit(pool, app, media, cloud, id, row, req, followed.provider_id);
    followed.posted = true;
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

double next_poll_delay(double delay) { return std::min(delay * 1.5, 30.0); }

void run_task(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop, const std::string& id) {
    const auto row = read_active_row(pool, id);
    if (!row) return;
    const auto req = TaskRequest::parse(row->request);
    if (!req) throw AppError::param("bad request snapshot");
    const CloudClient cloud = settings::cloud_client(pool);

    auto followed = follow_job(pool, app, media, stop, cloud, id, *row, *req);
    if (!followed) return;
    JobState& job = followed->job;
    for (double delay = 5.0; job.status != "succeeded"; delay = next_poll_delay(delay)) {
        if (job.status == "failed" || job.status == "canceled")
            throw AppError(kept_job_code(job.error_code), job.error_msg.value_or(""));
        if (stop.wait_for(std::chrono::duration<double>(delay)) || cancelled(pool, id)) return;
        reread_job(cloud, followed->provider_id, job);
    }

    if (row->kind != "video" && row->kind != "image") throw AppError::param("unknown task kind " + row->kind);
    if (row->kind == "video" && !job.video_url) throw AppError("E_SERVER", "no video url");
    bool stored = false;
    try {
        // The images of a job taken up are stored in their order: those an earlier run stored stay.
        stored = row->kind == "video"
                     ? store_video(pool, media, cloud, id, *req, job)
                     : store_images(pool, media, cloud, id, *req, job, followed->posted ? 0 : count_takes(pool, id));
    } catch (const cloud::RefusedDownload& e) {
        forget_job(pool, id);
        throw AppError(e.code(), result_gone_message(row->kind, e.detail()));
    } catch (const std::exception& e) {
        const AppError error = AppError::from(e);
        throw AppError(error.code(), not_stored_message(row->kind, error.detail()));
    }
    if (stored) set_status(pool, app, id, TaskStatus::succeeded);
}
}  // namespace velmora::queue
