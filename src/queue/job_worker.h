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

// Submits (or resumes) one generation task, polls it and stores its results as takes. A retried
// task that had posted its job takes that job up again when the service made its result (a
// failure to fetch or store it costs no second job), else posts the job again.
// Throws AppError for every failure; returns quietly when the task is done, inactive or cancelled,
// or when the queue stops while it waits for the job (the row keeps its status for the next start).
void run_task(db::Pool& pool, const AppHandle& app, const MediaStore& media, StopSignal& stop,
              const std::string& task_id);
}  // namespace velmora::queue
