#pragma once
#include "app/app_state.h"
#include "core/json.h"

#include <optional>
#include <string>

namespace velmora {

// Writing with the language model. Drafts, scripts, reviews and suggestions come back for the
// user to save through the ordinary commands; recaps and shot lists are stored here.
OJson episode_ai_write_script(AppState& app, const std::string& episode_id,
                              const std::optional<std::string>& instruction);
OJson episode_ai_write_full(AppState& app, const std::string& episode_id,
                            const std::optional<std::string>& instruction);
OJson episode_ai_recap(AppState& app, const std::string& episode_id);
OJson episode_ai_prev_recap(AppState& app, const std::string& episode_id);

OJson shot_ai_review(AppState& app, const std::string& shot_id);
OJson episode_ai_review(AppState& app, const std::string& episode_id);

OJson episode_split_shots(AppState& app, const std::string& episode_id);
OJson shot_ai_continue(AppState& app, const std::string& episode_id);

OJson ai_suggest_project(AppState& app, const std::string& keywords, const std::optional<std::string>& genre);
OJson asset_ai_suggest(AppState& app, const std::string& project_id, const std::string& kind,
                       const std::optional<std::string>& name, const std::optional<std::string>& hint);

}  // namespace velmora
