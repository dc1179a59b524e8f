/*
 * Binds the names of the export and import commands to the functions that do the work. Each entry
 * pairs a command name with a captureless lambda that takes the named string arguments out of the
 * Call, hands them on together with the application state and returns the function's result
 * unchanged.
 */
#include "commands/command_tables.h"
#include "commands/export/export_commands.h"

namespace velmora {

namespace {
// The argument keys must match what callers send letter for letter; a key renamed only here still
// compiles.
constexpr CommandSpec kCommands[] = {
    {"project_export_package",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         auto dest_file = c.arg<std::string>("destFile");
         return project_export_package(c.app(), project_id, dest_file);
     }},
    {"project_import_package",
     [](const Call& c) -> OJson {
         auto src_file = c.arg<std::string>("srcFile");
         return project_import_package(c.app(), src_file);
     }},
    {"export_srt",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         auto dir = c.arg<std::string>("dir");
         return export_srt(c.app(), episode_id, dir);
     }},
    {"export_fcpxml",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         auto dir = c.arg<std::string>("dir");
         return export_fcpxml(c.app(), episode_id, dir);
     }},
    {"save_take_file",
     [](const Call& c) -> OJson {
         auto file_path = c.arg<std::string>("filePath");
         auto dest_path = c.arg<std::string>("destPath");
         return save_take_file(c.app(), file_path, dest_path);
     }},
    {"export_takes",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         auto dir = c.arg<std::string>("dir");
         return export_takes(c.app(), episode_id, dir);
     }},
};
}  // namespace

// The span points into the static array, so it stays valid for the whole run.
std::span<const CommandSpec> command_tables::export_() { return kCommands; }

}  // namespace velmora
