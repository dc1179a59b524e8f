#pragma once
#include "core/app_error.h"
#include "core/json.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The timeline renders of this process: at most one running per project, and each project's
// last render kept for a while after its end, so that a page loaded during a render (or just
// after it) finds it, follows its progress and tells its end.
namespace velmora::edit {

// One render as the page sees it: in edit_get's "render" and as every "export_progress".
struct RenderStatus {
    std::string project_id, run_id, dest_path;
    // At most 99 while running, 100 once succeeded.
    double percent = 0;
    std::string state = "running";  // then "succeeded" or "failed"
    std::optional<AppError> error;  // a failed render's
    OJson to_json() const;
};

class RenderRegistry {
public:
    using Clock = std::chrono::steady_clock;
    explicit RenderRegistry(Clock::duration kept_after_end) : kept_after_end_(kept_after_end) {}

    // The one registry of the process.
    static RenderRegistry& shared();

    // The project's running render, else its last one while it ended at most the kept time ago.
    std::optional<RenderStatus> status(const std::string& project_id);

private:
    friend class RunningRender;
    struct Entry {
        RenderStatus status;
        Clock::time_point ended;
    };
    const Clock::duration kept_after_end_;
    std::mutex lock_;
    std::map<std::string, Entry> by_project_;
};

// A project's render, registered for as long as it runs. Each change answers the status to
// tell the page.
class RunningRender {
public:
    // "E_TASK_STATE" while another render of the same project runs.
    RunningRender(RenderRegistry& registry, const std::string& project_id, const std::string& dest_path);
    // A render left without an end (an unforeseen exception) ends as failed.
    ~RunningRender();
    RunningRender(const RunningRender&) = delete;
    RunningRender& operator=(const RunningRender&) = delete;

    RenderStatus progressed(double percent);
    RenderStatus succeeded();
    RenderStatus failed(const AppError& error);

private:
    RenderStatus change(const std::function<void(RenderStatus&)>& edit, bool ends);
    RenderRegistry& registry_;
    std::string project_id_;
    bool ended_ = false;
};

}  // namespace velmora::edit
