/*
 * Maps the edit command names to handlers that unpack a call's named arguments and forward them.
 * Each entry pairs a name with a lambda that pulls what it needs out of the Call, passes it to the
 * edit function of the same name together with the app state, and returns that function's JSON.
 */
#include "commands/command_tables.h"
#include "commands/edit/edit_commands.h"

namespace velmora {

namespace {
// The lambdas capture nothing, so state reaches a handler through the Call alone. The camelCase
// keys and the types must match what the caller sends.
constexpr CommandSpec kCommands[] = {
    {"edit_export",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         auto dest_path = c.arg<std::string>("destPath");
         auto height = c.arg<int32_t>("height");
         return edit_export(c.handle(), c.app(), project_id, dest_path, height);
     }},
    {"edit_import_media",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         auto src_path = c.arg<std::string>("srcPath");
         return edit_import_media(c.handle(), c.app(), project_id, src_path);
     }},
    {"edit_clip_still",
     [](const Call& c) -> OJson {
         auto path = c.arg<std::string>("path");
         return edit_clip_still(c.app(), path);
     }},
    {"edit_save",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         // Both are read as whole lists, because edit_save replaces the stored rows rather than
         // patching them.
         auto clips = c.list<edit::ClipInput>("clips");
         auto tracks = c.list<edit::EditTrack>("tracks");
         return edit_save(c.app(), project_id, clips, tracks);
     }},
    {"edit_gen_subtitles_asr",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         return edit_gen_subtitles_asr(c.handle(), c.app(), project_id);
     }},
    {"edit_gen_subtitles",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         return edit_gen_subtitles(c.app(), project_id);
     }},
    {"edit_auto_import",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         return edit_auto_import(c.app(), project_id);
     }},
    {"edit_get",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         return edit_get(c.app(), project_id);
     }},
    {"edit_unfinished_renders", [](const Call& c) -> OJson { return edit_unfinished_renders(c.app()); }},
};
}  // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const CommandSpec> command_tables::edit() { return kCommands; }

}  // namespace velmora
