#pragma once
#include "app/app_state.h"
#include "commands/shot/shot_inputs.h"
#include "core/json.h"
#include "core/json_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

class TaskQueue;

OJson shot_create(AppState& app, const std::string& episode_id, std::optional<int64_t> scene_no);
JsonText shot_list(AppState& app, const std::string& episode_id);
// With `based_on` (the stored texts the patch's typing began from), a text stored otherwise
// since then, other than the text sent, refuses the whole write: "E_TEXT_CHANGED".
OJson shot_update(AppState& app, const std::string& id, const ShotUpdate& patch,
                  const std::optional<ShotUpdate>& based_on = std::nullopt);
OJson shot_delete(AppState& app, const std::string& id);

OJson shot_set_assets(AppState& app, const std::string& shot_id, const std::vector<ShotAssetPick>& picks);
OJson take_list(AppState& app, const std::string& shot_id);
OJson take_select(AppState& app, const std::string& shot_id, const std::optional<std::string>& take_id);

OJson shot_compose_prompt(AppState& app, const std::string& shot_id);
// `queue` is null when no task queue runs in this process; the task then waits in its row.
OJson shot_generate(AppState& app, TaskQueue* queue, const std::string& shot_id,
                    const std::optional<std::string>& override_prompt,
                    const std::optional<std::string>& first_frame_data);

}  // namespace velmora
