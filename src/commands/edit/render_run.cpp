#include "commands/edit/render_run.h"

#include "commands/common/temp_files.h"
#include "commands/edit/number_text.h"
#include "commands/edit/render_failure.h"
#include "core/app_error.h"
#include "core/in_flight.h"
#include "core/path_guard.h"
#include "core/replace_file.h"
#include "core/text.h"
#include "media/ffmpeg.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <optional>

namespace velmora::edit {
namespace {
constexpr std::string_view kProgressKey = "out_time_us=";
// Enough for the whole of what ffmpeg says about a failure, banner and stream list included.
constexpr size_t kKeptErrorLines = 400;

// ffmpeg lets go of a frame's memory (some 3 MB at 1080 × 1920) and takes it again for every
// frame each filter passes on, and glibc hands blocks that large back to the system at once:
// every frame then lands on fresh pages, and a piece of dense cuts spent a third of its time
// in page faults. Kept in the process the blocks are reused, with the same peak.
const std::vector<std::string> kRenderEnvironment = {
    "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456"};

// How often the bar moves on while a step sets up.
constexpr std::chrono::milliseconds kSetupTick{250};

// ffmpeg's "-progress" lines: out_time_us tells how far the step's output has come.
void on_progress_line(RenderProgress& progress, std::string_view line) {
    const std::string t = text::trim(line);
    if (!t.starts_with(kProgressKey)) return;
    const auto us = parse_number(text::trim(std::string_view(t).substr(kProgressKey.size())));
    if (us) progress.reached(*us / 1e6, RenderProgress::Clock::now());
}

// ffmpeg writes a hidden file beside the destination, renamed over it only once the render
// succeeded: an earlier file there stays whole until then, and a failed or killed render
// never leaves an unplayable file under the chosen name.
class RenderTarget {
public:
    explicit RenderTarget(const std::filesystem::path& dest) : dest_(dest) {
        path_guard::check_destination(dest_.native());
        export_::remove_stale_temp_files(dest_.parent_path());
        temp_ = dest_.parent_path() / export_::temp_file_name();
        record_.emplace(temp_);
    }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget() {
        std::error_code ignored;
        if (!placed_) std::filesystem::remove(temp_, ignored);
    }
    const std::filesystem::path& temp() const { return temp_; }
    void place() {
        replace_file(temp_, dest_);
        placed_ = true;
    }

private:
    std::filesystem::path dest_, temp_;
    std::optional<in_flight::Record> record_;  // outlives the temporary file
    bool placed_ = false;
};

// The user reads the cause; the log keeps all ffmpeg said.
std::string failure_detail(const std::deque<std::string>& kept, const std::vector<std::string>& args,
                           const ffmpeg::Exit& exit) {
    std::cerr << "velmora: the render failed; ffmpeg said:\n";
    for (const auto& line : kept) std::cerr << "  " << line << "\n";
    return failure_cause(kept, args, exit.signal, exit.code.value_or(-1));
}

// Runs the steps in order; "E_FFMPEG" with the cause when one cannot start or fails.
void run_steps(const std::filesystem::path& exe, const std::vector<RenderStep>& steps, const ProgressSink& progress,
               const std::function<bool()>& stop) {
    // The meter's thread has stopped before the render reports its end.
    RenderProgress meter(steps, progress, kSetupTick);
    for (size_t i = 0; i < steps.size(); ++i) {
        const RenderStep& step = steps[i];
        meter.start(i, RenderProgress::Clock::now());
        std::deque<std::string> errors;
        ffmpeg::Exit exit;
        try {
            exit = ffmpeg::follow(exe, step.args,
                                  {[&](std::string_view line) { on_progress_line(meter, line); },
                                   [&](std::string_view line) {
                                       if (auto t = text::trim(line); !t.empty()) errors.push_back(std::move(t));
                                       if (errors.size() > kKeptErrorLines) errors.pop_front();
                                   }},
                                  kRenderEnvironment, stop);
        } catch (const ffmpeg::StartError& e) {
            throw AppError("E_FFMPEG", std::string("ffmpeg 运行失败: ") + e.what());
        } catch (const ffmpeg::Stopped&) { throw AppError("E_TASK_STATE", "导出已停止"); }
        if (exit.code != 0) throw AppError("E_FFMPEG", "导出失败: " + failure_detail(errors, step.args, exit));
    }
}
}  // namespace

void run_render(const std::filesystem::path& dest, const std::function<RenderPlan(const std::string& output)>& plan,
                const ProgressSink& progress, const std::function<bool()>& stop) {
    RenderTarget target{dest};
    auto planned = plan(target.temp().string());

    const auto exe = ffmpeg::prepare();
    run_steps(exe, planned.steps, progress, stop);
    planned.text_dir.reset();
    planned.work_dir.reset();
    target.place();
    progress(100);
}
}  // namespace velmora::edit
