#pragma once
#include "app/app_state.h"
#include "commands/edit/timeline.h"
#include "core/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The timeline editor's commands: reading, saving and rebuilding a project's timeline,
// importing media, making subtitles and rendering the timeline with ffmpeg.
// The stored timeline, its kept stills, and the project's running (or just ended) render.
OJson edit_get(AppState& app, const std::string& project_id);
OJson edit_save(AppState& app, const std::string& project_id, const std::vector<edit::ClipInput>& clips,
                const std::vector<edit::EditTrack>& tracks);
OJson edit_auto_import(AppState& app, const std::string& project_id);
OJson edit_import_media(const AppHandle& handle, AppState& app, const std::string& project_id,
                        const std::string& src_path);
// The still image a timeline block shows for a clip's stored video, made once per file: its
// path in the media directory, or null for a file without a picture or a remote address.
OJson edit_clip_still(AppState& app, const std::string& path);
OJson edit_gen_subtitles(AppState& app, const std::string& project_id);
OJson edit_gen_subtitles_asr(const AppHandle& handle, AppState& app, const std::string& project_id);
// Renders the stored timeline to dest_path; "E_TASK_STATE" while the project renders already.
OJson edit_export(const AppHandle& handle, AppState& app, const std::string& project_id, const std::string& dest_path,
                  int32_t height);
// The renders an earlier run of the program began and never finished (it was quit or killed
// meanwhile), oldest first, each with its project's title: told once, then forgotten.
OJson edit_unfinished_renders(AppState& app);

}  // namespace velmora
