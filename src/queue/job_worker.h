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

// The seconds between polls: 5, then growing by half up to 30.
double next_poll_delay(double delay);

// Submits (or resumes) one generation task, polls it and stores its results as takes. A task that
// kept the id of a job posted earlier (resumed after a restart, or retried) first asks the service
// whether that job still stands: one it still runs or made is taken up and paid for once; a
// retried task whose job failed there, or is gone, posts it anew. A poll or ask that fails for a
// passing reason is asked again at the poll's delay. A result the service no longer serves fails
// the task without its job, so that the retry makes it anew.
// Throws AppError for every failure; returns quietly when the task is done, inactive or cancelled,
// or when the queue stops while it waits for the job (the row keeps its status for the next start).
void run_task(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop,
              const std::string& task_id);
}  // namespace velmora::queue
