#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "services/cloud_settings.h"

#include <optional>
#include <string>

namespace velmora {

// The service's voices: the list, cloning from a local sample, and speech synthesis stored
// in the project's media.
namespace voice {
inline CloudClient client(AppState& app) { return settings::cloud_client(*app.pool); }
}  // namespace voice

OJson voice_list(AppState& app);
OJson voice_clone_status(AppState& app, const std::string& speaker_id);
OJson voice_clone(AppState& app, const std::string& name, const std::string& file_path);
OJson voice_tts(AppState& app, const std::string& project_id, const std::string& text, const std::string& voice_type,
                std::optional<double> speed_ratio, const std::optional<std::string>& emotion);

}  // namespace velmora
