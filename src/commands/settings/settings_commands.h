#pragma once
#include "app/app_state.h"
#include "core/json.h"

#include <string>

namespace velmora {

// The settings page: the stored settings, the service's health and model catalogue, and
// where the media directory lies.
OJson settings_get(AppState& app);
OJson settings_set(AppState& app, const std::string& key, const std::string& value);
OJson settings_test_connection(AppState& app);
OJson ai_models(AppState& app);
OJson storage_root(AppState& app);

}  // namespace velmora
