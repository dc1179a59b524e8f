/*
 * Binds the episode command names to lambdas that read their arguments from the call by JSON key
 * and pass them, with the application state, to the functions that do the work.
 */
#include "commands/command_tables.h"
#include "commands/episode/episode_commands.h"

namespace velmora {

namespace {
constexpr CommandSpec kCommands[] = {
    {"episode_delete",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         return episode_delete(c.app(), id);
     }},
    {"episode_update",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         auto patch = c.arg<EpisodeUpdate>("patch");
         // The base has the same shape as the patch; when basedOn is absent the update gets no
         // base texts to compare with.
         auto based_on = c.opt<EpisodeUpdate>("basedOn");
         return episode_update(c.app(), id, patch, based_on);
     }},
    {"episode_get",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         return episode_get(c.app(), id);
     }},
    quick({"episode_list",
           [](const Call& c) -> OJson {
               auto project_id = c.arg<std::string>("projectId");
               return episode_list(c.app(), project_id);
           }}),
    {"episode_create",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         auto title = c.opt<std::string>("title");
         return episode_create(c.app(), project_id, title);
     }},
};
}  // namespace

// The span points at an array with static storage, so it stays valid after the return.
std::span<const CommandSpec> command_tables::episode() { return kCommands; }

}  // namespace velmora
