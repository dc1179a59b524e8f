#pragma once
#include "app/app_state.h"
#include "core/json.h"

#include <string>

namespace velmora {

// Projects leave and enter as packages; episodes leave as SubRip subtitles, FCPXML timelines
// and numbered take files; single takes are saved where the user wants them.
OJson project_export_package(AppState& app, const std::string& project_id, const std::string& dest_file);
OJson project_import_package(AppState& app, const std::string& src_file);
OJson export_srt(AppState& app, const std::string& episode_id, const std::string& dir);
OJson export_fcpxml(AppState& app, const std::string& episode_id, const std::string& dir);
OJson save_take_file(AppState& app, const std::string& file_path, const std::string& dest_path);
OJson export_takes(AppState& app, const std::string& episode_id, const std::string& dir);

}  // namespace velmora
