#include "commands/edit/edit_commands.h"
#include "commands/edit/filter_pieces.h"
#include "commands/edit/render_plan.h"
#include "commands/edit/render_registry.h"
#include "commands/edit/render_run.h"

#include <filesystem>

namespace velmora {

namespace {
// Every change of a render goes out as "export_progress" with the render's whole status, so
// that a page tells one render from another and hears its end even when it did not start it.
void tell(const AppHandle& handle, const edit::RenderStatus& status) {
    try {
        handle.emit("export_progress", status.to_json());
    } catch (const std::exception&) {
        // A window that cannot hear the progress does not stop the render.
    }
}
}  // namespace

OJson edit_export(const AppHandle& handle, AppState& app, const std::string& project_id, const std::string& dest_path,
                  int32_t height) {
    edit::RunningRender run(edit::RenderRegistry::shared(), project_id, dest_path);
    try {
        const auto clips = edit::load_clips(*app.pool, project_id);
        const auto tracks = edit::load_tracks(*app.pool, project_id);
        const std::string aspect = edit::aspect_ratio(*app.pool, project_id);
        const auto silent = edit::silent_files(*app.media_store, edit::unmuted_clips(clips, tracks));
        edit::run_render(
            std::filesystem::path(dest_path),
            [&](const std::string& output) {
                return edit::plan_render(clips, tracks, aspect, height, *app.media_store, output,
                                         [&](const edit::EditClip& c) { return silent.count(c.file_path) > 0; });
            },
            // The end is told once the render has returned, as the run's success.
            [&](double percent) {
                if (percent < 100) tell(handle, run.progressed(percent));
            },
            [&] { return run.stop_asked(); });
    } catch (const std::exception& e) {
        tell(handle, run.failed(AppError::from(e)));
        throw;
    }
    tell(handle, run.succeeded());
    return OJson();
}

}  // namespace velmora
