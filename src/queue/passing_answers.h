#pragma once
#include "app/app_state.h"
#include "cloud/cloud_client.h"
#include "core/app_error.h"

#include <chrono>
#include <optional>
#include <string>

// A job whose reads meet answers that may pass is never silent: its task's row says what they meet
// ("passing_answer") and since when ("passing_since", ms since the epoch), and once they have been
// nothing but refusals that are not the service's own (a 4xx of something in front of it) for the
// bound, the run ends keeping its job, so that the one-at-a-time queue goes on.
namespace velmora::queue {
// The failure that ends such a run ("E_NETWORK"); the row keeps what its reads met, and the retry
// asks the service for the job again.
class UnansweredJob : public AppError {
public:
    using AppError::AppError;
};

// The reads of one run of a task. Each write applies only while the task is active and is followed
// by "task_updated" when it changed the row.
class PassingAnswers {
public:
    // `shown`: what the row shows already (a run taken up again after a restart goes on from it).
    PassingAnswers(db::Pool& pool, const AppHandle& app, std::string task_id, std::optional<std::string> shown,
                   std::chrono::milliseconds bound);
    // A read met `failure`: the row shows it (the first of a run of them sets the time); throws
    // UnansweredJob once the reads have met only a 4xx that is not the service's own for the bound.
    // A 5xx, 408, 429 or no answer at all starts that clock again.
    void met(const cloud::PassingFailure& failure);
    // The service answered for the job: the row shows nothing more.
    void answered();

private:
    db::Pool& pool_;
    const AppHandle& app_;
    std::string task_id_;
    std::optional<std::string> shown_;
    std::chrono::milliseconds bound_;
    std::optional<std::chrono::steady_clock::time_point> foreign_since_;
};
}  // namespace velmora::queue
