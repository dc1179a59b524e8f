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
// file over `dest`. "E_FFMPEG" when a step cannot start or fails; an earlier file at `dest`
// stays whole until then.
void run_render(const std::filesystem::path& dest, const std::function<RenderPlan(const std::string& output)>& plan,
                const ProgressSink& progress);
}  // namespace velmora::edit
