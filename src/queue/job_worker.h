#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "queue/stop_signal.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::queue {
// What the worker knows of a cloud job.
struct JobState {
    std::string status;
    std::optional<std::string> video_url;
    std::vector<std::string> image_urls;
    std::optional<std::string> error_code, error_msg;
};
JobState parse_job(const Json& reply);

// A stored reference image inlined as "data:<mime>;base64,..."; none when unreadable.
std::optional<std::string> data_url(const std::filesystem::path& file);

// Submits (or resumes) one generation task, polls it at the delays of "job_poll_delays_ms" and
// stores its results as takes, each with the job it came from. The post is made as the sign-in
// stored when it starts and is never sent again under another (a sign-in that ends or changes on
// its way fails the task: nothing was posted); the job's id is kept with that sign-in (service and
// account) as soon as the service returns it, whatever became of the task meanwhile, and every read
// of the job is made as it. A task that kept the id of a job posted earlier (resumed after a
// restart, or retried) first asks the service whether that job still stands: one it still runs or
// made is taken up and paid for once (a video it stored already stands); a retried task whose job
// failed there, or is gone, posts it anew. A poll or ask that fails for a passing reason is asked
// again at the next delay, the row showing what it met (PassingAnswers), until the reads have met
// only answers of something in front of the service for the bound: the run then ends keeping the
// job. A post whose answer was lost after it left fails saying the job may have been made and
// charged. A video whose shot was deleted fails before anything is asked or fetched for it, and
// before its download once the job is done. A job or result the service refuses for good fails the
// task without its job, so that the retry makes it anew; a job of another sign-in than the one that
// may ask now (another service set, or another account signed in) ends the run with
// "E_OTHER_ACCOUNT" and stays with the task for the retry made there. Throws AppError for every
// failure; returns quietly when the task is done, inactive or cancelled (also when a cancel came
// during the post: the job is kept for the retry), or when the queue stops while it waits for the
// job (the row keeps its status for the next start).
void run_task(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop,
              const std::string& task_id);
}  // namespace velmora::queue
