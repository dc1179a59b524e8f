#include "commands/edit/edit_commands.h"
#include "commands/edit/filter_pieces.h"
#include "commands/edit/render_plan.h"
#include "commands/edit/render_run.h"

#include <filesystem>

namespace velmora {

namespace {
void emit_progress(const AppHandle& handle, double percent) {
    try {
        handle.emit("export_progress", percent);
    } catch (const std::exception&) {
        // A window that cannot hear the progress does not stop the render.
    }
}
}  // namespace

OJson edit_export(const AppHandle& handle, AppState& app, const std::string& project_id, const std::string& dest_path,
                  int32_t height) {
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
        [&](double percent) { emit_progress(handle, percent); });
    return OJson();
}

}  // namespace velmora
