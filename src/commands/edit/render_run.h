#pragma once
#include "commands/edit/render_plan.h"
#include "commands/edit/render_progress.h"

#include <filesystem>
#include <functional>
#include <string>

// Running a planned render: its ffmpeg steps one after another into a hidden file beside the
// destination, put in place once every step succeeded.
namespace velmora::edit {

// Plans the render with `plan` (given the hidden file to write), runs its steps and moves the
// file over `dest`. "E_FFMPEG" when a step cannot start or fails; "E_TASK_STATE" once `stop`
// said so (asked a few times a second: the running step's ffmpeg is killed and reaped first).
// An earlier file at `dest` stays whole until the render succeeds.
void run_render(const std::filesystem::path& dest, const std::function<RenderPlan(const std::string& output)>& plan,
                const ProgressSink& progress, const std::function<bool()>& stop = {});
}  // namespace velmora::edit
