/*
 * Binds the voice command names to handlers that pull the camelCase arguments out of the call and
 * pass them, with the app state, to the voice functions.
 */
#include "commands/command_tables.h"
#include "commands/voice/voice.h"

namespace velmora {

namespace {
const CommandSpec kCommands[] = {
    {"voice_list", [](const Call& c) -> OJson { return voice_list(c.app()); }},
    {"voice_clone_status",
     [](const Call& c) -> OJson {
         auto speaker_id = c.arg<std::string>("speakerId");
         return voice_clone_status(c.app(), speaker_id);
     }},
    {"voice_clone",
     [](const Call& c) -> OJson {
         auto name = c.arg<std::string>("name");
         auto file_path = c.arg<std::string>("filePath");
         return voice_clone(c.app(), name, file_path);
     }},
    {"voice_tts",
     [](const Call& c) -> OJson {
         // Reading into locals fixes the order in which the arguments are read; inside the call's
         // own argument list that order would be unspecified. An absent speed or emotion stays
         // empty, and voice_tts sends 1.0 or an empty string for it.
         auto project_id = c.arg<std::string>("projectId");
         auto text = c.arg<std::string>("text");
         auto voice_type = c.arg<std::string>("voiceType");
         auto speed_ratio = c.opt<double>("speedRatio");
         auto emotion = c.opt<std::string>("emotion");
         return voice_tts(c.app(), project_id, text, voice_type, speed_ratio, emotion);
     }},
};
}  // namespace

std::span<const CommandSpec> command_tables::voice() { return kCommands; }

}  // namespace velmora
