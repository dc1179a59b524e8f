/*
 * Keeps one entry per project under a single lock and moves it from running to ended. Constructing
 * a RunningRender checks for a running render, journals the new one and puts in its entry;
 * progressed(), succeeded() and failed() then all edit that entry through change(), which hands
 * back a copy. An ended entry stays readable until status() finds it too old or a new render
 * replaces it. Stopping is cooperative: stop_all() raises a flag that the render has to poll
 * through stop_asked().
 */
#include "commands/edit/render_registry.h"

#include "db/ids.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace velmora::edit {
namespace {
// Long enough for a page reloaded or reopened right after the end to still tell it.
constexpr auto kKeptAfterEnd = std::chrono::minutes(10);
}  // namespace

OJson RenderStatus::to_json() const {
    OJson out = {{"project_id", project_id}, {"run_id", run_id}, {"dest_path", dest_path},
                 {"percent", percent},       {"state", state},   {"error", nullptr}};
    if (error) out["error"] = OJson{{"code", error->code()}, {"detail", error->detail()}};
    return out;
}

RenderRegistry& RenderRegistry::shared() {
    static RenderRegistry registry{kKeptAfterEnd};
    return registry;
}

std::optional<RenderStatus> RenderRegistry::status(const std::string& project_id) {
    std::lock_guard guard(lock_);
    const auto found = by_project_.find(project_id);
    if (found == by_project_.end()) return std::nullopt;
    const Entry& entry = found->second;
    // Age counts only for an ended render, so a running one is never dropped, however long it
    // takes. Expiry happens on this lookup alone; no timer clears entries.
    if (entry.status.state != "running" && Clock::now() - entry.ended > kept_after_end_) {
        by_project_.erase(found);
        return std::nullopt;
    }
    return entry.status;
}

std::vector<RenderStatus> RenderRegistry::running() {
    std::lock_guard guard(lock_);
    std::vector<RenderStatus> out;
    for (const auto& [project, entry] : by_project_)
        if (entry.status.state == "running") out.push_back(entry.status);
    return out;
}

void RenderRegistry::keep_records_in(const std::filesystem::path& dir) {
    std::lock_guard guard(lock_);
    journal_.emplace(dir);
}

std::vector<UnfinishedRender> RenderRegistry::take_unfinished() {
    std::lock_guard guard(lock_);
    return journal_ ? journal_->take_earlier() : std::vector<UnfinishedRender>{};
}

bool RenderRegistry::stop_all(Clock::duration within) {
    std::unique_lock guard(lock_);
    for (auto& [project, entry] : by_project_)
        if (entry.status.state == "running") entry.stop_asked = true;
    // The wait lets go of the lock, without which no render could get into change() to end. With
    // nothing running it returns true at once.
    return render_ended_.wait_for(guard, within, [&] {
        return std::none_of(by_project_.begin(), by_project_.end(),
                            [](const auto& e) { return e.second.status.state == "running"; });
    });
}

RunningRender::RunningRender(RenderRegistry& registry, const std::string& project_id, const std::string& dest_path)
    : registry_(registry), project_id_(project_id) {
    // Held from the check to the insertion, so two renders of one project cannot both find it
    // free.
    std::lock_guard guard(registry_.lock_);
    auto& entries = registry_.by_project_;
    if (const auto found = entries.find(project_id); found != entries.end() && found->second.status.state == "running")
        throw AppError("E_TASK_STATE",
                       "该项目的视频正在导出到 " + found->second.status.dest_path + "，完成后才能再次导出");
    RenderStatus started;
    started.project_id = project_id;
    started.run_id = db::new_id();
    started.dest_path = dest_path;
    // Recorded before the entry goes in: should this throw, no entry is left running without an
    // owner to end it.
    if (registry_.journal_) registry_.journal_->record({project_id, started.run_id, dest_path, std::time(nullptr)});
    entries.insert_or_assign(project_id, RenderRegistry::Entry{std::move(started), {}});
}

RunningRender::~RunningRender() {
    if (!ended_) failed(AppError::io("导出意外中断"));
}

RenderStatus RunningRender::change(const std::function<void(RenderStatus&)>& edit, bool ends) {
    std::lock_guard guard(registry_.lock_);
    // at() finds the entry because status() erases ended ones only; once this render has ended,
    // the entry may be gone or belong to a newer run.
    auto& entry = registry_.by_project_.at(project_id_);
    edit(entry.status);
    if (ends) {
        ended_ = true;
        entry.ended = RenderRegistry::Clock::now();
        // A render stopped because the process ends stays recorded as unfinished, unless it
        // finished all the same.
        if (registry_.journal_ && (entry.status.state == "succeeded" || !entry.stop_asked))
            registry_.journal_->erase(entry.status.run_id);
        registry_.render_ended_.notify_all();
    }
    return entry.status;
}

bool RunningRender::stop_asked() {
    std::lock_guard guard(registry_.lock_);
    return registry_.by_project_.at(project_id_).stop_asked;
}

RenderStatus RunningRender::progressed(double percent) {
    // At 40, a report of 35 leaves 40 and one of 120 gives 99. The bounds are in order only before
    // succeeded() sets 100, so no progress may follow it.
    return change([&](RenderStatus& s) { s.percent = std::clamp(percent, s.percent, 99.0); }, false);
}

RenderStatus RunningRender::succeeded() {
    return change(
        [](RenderStatus& s) {
            s.percent = 100;
            s.state = "succeeded";
        },
        true);
}

RenderStatus RunningRender::failed(const AppError& error) {
    return change(
        [&](RenderStatus& s) {
            s.state = "failed";
            s.error = error;
        },
        true);
}

}  // namespace velmora::edit
