/*
 * Maps the shot and take command names to their functions. Each lambda reads its arguments by
 * their camelCase JSON names, and the local names and parameters use snake_case, so the strings
 * are what callers depend on. Arguments read with opt may be left out, and the function called
 * decides what their absence means.
 */
#include "commands/command_tables.h"
#include "commands/shot/shot_commands.h"

namespace velmora {

namespace {
constexpr CommandSpec kCommands[] = {
    {"take_select",
     [](const Call& c) -> OJson {
         auto shot_id = c.arg<std::string>("shotId");
         // A missing takeId is meaningful: it clears the shot's selection.
         auto take_id = c.opt<std::string>("takeId");
         return take_select(c.app(), shot_id, take_id);
     }},
    {"take_list",
     [](const Call& c) -> OJson {
         auto shot_id = c.arg<std::string>("shotId");
         return take_list(c.app(), shot_id);
     }},
    {"shot_generate",
     [](const Call& c) -> OJson {
         auto shot_id = c.arg<std::string>("shotId");
         // Left out, the prompt is the composed one, and the job has no first frame.
         auto override_prompt = c.opt<std::string>("overridePrompt");
         auto first_frame_data = c.opt<std::string>("firstFrameData");
         // Passes a raw pointer that may be null; shot_generate accepts that and leaves the task
         // waiting in its row.
         return shot_generate(c.app(), c.states().queue.get(), shot_id, override_prompt, first_frame_data);
     }},
    {"shot_compose_prompt",
     [](const Call& c) -> OJson {
         auto shot_id = c.arg<std::string>("shotId");
         return shot_compose_prompt(c.app(), shot_id);
     }},
    {"shot_set_assets",
     [](const Call& c) -> OJson {
         auto shot_id = c.arg<std::string>("shotId");
         // The list replaces the shot's present picks, so callers have to send the full set and
         // not just additions.
         auto picks = c.list<ShotAssetPick>("picks");
         return shot_set_assets(c.app(), shot_id, picks);
     }},
    {"shot_delete",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         return shot_delete(c.app(), id);
     }},
    {"shot_update",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         auto patch = c.arg<ShotUpdate>("patch");
         auto based_on = c.opt<ShotUpdate>("basedOn");
         return shot_update(c.app(), id, patch, based_on);
     }},
    quick({"shot_list",
           [](const Call& c) -> JsonText {
               auto episode_id = c.arg<std::string>("episodeId");
               return shot_list(c.app(), episode_id);
           }}),
    {"shot_create",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         // Without sceneNo the shot joins the episode's last scene.
         auto scene_no = c.opt<int64_t>("sceneNo");
         return shot_create(c.app(), episode_id, scene_no);
     }},
};
}  // namespace

std::span<const CommandSpec> command_tables::shot() { return kCommands; }

}  // namespace velmora
