#pragma once
#include "queue/task_request.h"
#include "support/app_fixture.h"
#include "support/devcloud_process.h"

#include <functional>
#include <mutex>

namespace velmora {

// An application signed in to a real stand-in cloud, with one project, episode and shot,
// recording every "task_updated" event. Downloads pause only briefly between their attempts, and
// jobs are polled every 20 ms growing to 200 ms.
class WorkerFixture : public AppFixture {
protected:
    WorkerFixture();

    // The account the fixture signs in (password "secret-pass").
    static constexpr const char* kDirector = "director@example.com";

    // Inserts a queued task for the shot (kind "video") or the asset (kind "image") and spawns it.
    std::string start_task(const std::string& kind, TaskRequest request);
    // Waits until the task leaves the active statuses (or `status` is reached), at most the test's
    // own limit; returns its row.
    Json wait_status(const std::string& id, const std::string& status = "");
    Json task_row(const std::string& id);
    std::vector<std::string> event_statuses(const std::string& id);
    TaskRequest video_request(const std::string& prompt = "a cat walks") const;
    // Two images for the asset.
    TaskRequest image_request(const std::string& prompt = "portrait") const;
    // The stand-in holds the next request matching `rule` until release(); held() waits until
    // that request has arrived (false when it did not within the test's limit; no other rule may be
    // waiting).
    void hold(Json rule);
    bool held();
    void release();
    // Retries the task, which takes its kept job `job` up, has the stand-in complete that job, and
    // returns the row once the task has ended.
    Json retry_kept_job(const std::string& id, const std::string& job);
    Json sql_row(const std::string& sql, const std::string& param);
    // Leaves the task's row as an earlier build kept it: its job without the sign-in that posted
    // it, in `status`.
    void as_kept_by_an_earlier_build(const std::string& id, const std::string& status);
    int job_posts(const std::string& client_task_id);
    // The jobs `service` made for the task (posted with its id as client_task_id), charged or not.
    static int64_t jobs_made(const test_support::DevcloudProcess& service, const std::string& task);
    int64_t credits();
    int64_t takes(const std::string& task);
    // Waits until `condition` holds; false when it still does not at the test's own limit.
    static bool wait_until(const std::function<bool()>& condition);

    test_support::DevcloudProcess cloud;
    std::string project = "p1", episode = "e1", shot = "s1", asset = "a1";
    std::mutex events_lock;
    std::vector<std::pair<std::string, std::string>> events;  // (task id, status)
};

}  // namespace velmora
