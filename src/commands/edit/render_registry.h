#pragma once
#include "commands/edit/render_journal.h"
#include "core/app_error.h"
#include "core/json.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The timeline renders of this process: at most one running per project, and each project's
// last render kept for a while after its end, so that a page loaded during a render (or just
// after it) finds it, follows its progress and tells its end. The process stops them all
// before it ends, and a render that never ended is told at the next start.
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
    // Every render running now.
    std::vector<RenderStatus> running();

    // Records each render while it runs in `dir` from now on; what is recorded there already
    // are renders an earlier process did not finish.
    void keep_records_in(const std::filesystem::path& dir);
    // The renders an earlier process did not finish, each given once.
    std::vector<UnfinishedRender> take_unfinished();

    // The process is ending: every running render is stopped (its ffmpeg killed and reaped).
    // True once each has ended, false when one still runs after `within`. A render stopped
    // so stays recorded, to be told at the next start.
    bool stop_all(Clock::duration within);

private:
    friend class RunningRender;
    struct Entry {
        RenderStatus status;
        Clock::time_point ended;
        bool stop_asked = false;
    };
    const Clock::duration kept_after_end_;
    std::mutex lock_;
    std::condition_variable render_ended_;
    std::map<std::string, Entry> by_project_;
    std::optional<RenderJournal> journal_;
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
    // Whether the render is to stop now.
    bool stop_asked();

private:
    RenderStatus change(const std::function<void(RenderStatus&)>& edit, bool ends);
    RenderRegistry& registry_;
    std::string project_id_;
    bool ended_ = false;
};

}  // namespace velmora::edit
