/*
 * Adapts the project commands to one uniform call shape: a constant table pairs a command name
 * with a lambda that reads typed arguments from the Call by their JSON names and passes them on
 * with the application state. No project rule is applied here, so a new command needs only its
 * function and an entry in the table.
 */
#include "commands/command_tables.h"
#include "commands/project/project_commands.h"

namespace velmora {

namespace {
constexpr CommandSpec kCommands[] = {
    {"project_archive",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         auto archived = c.arg<bool>("archived");
         return project_archive(c.app(), id, archived);
     }},
    {"project_update",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         auto patch = c.arg<ProjectUpdate>("patch");
         // Without basedOn the optional stays empty, and the update runs without the changed-text
         // check.
         auto based_on = c.opt<ProjectUpdate>("basedOn");
         return project_update(c.app(), id, patch, based_on);
     }},
    {"project_cover_video",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         return project_cover_video(c.app(), project_id);
     }},
    {"project_get",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         return project_get(c.app(), id);
     }},
    quick({"project_list",
           [](const Call& c) -> JsonText {
               auto include_archived = c.opt<bool>("includeArchived");
               return project_list(c.app(), include_archived);
           }}),
    {"project_create",
     [](const Call& c) -> OJson {
         auto input = c.arg<ProjectCreate>("input");
         return project_create(c.app(), input);
     }},
};
}  // namespace

// The span views a static array, so it stays valid for the life of the program.
std::span<const CommandSpec> command_tables::project() { return kCommands; }

}  // namespace velmora
