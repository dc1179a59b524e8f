/*
 * Binds the settings command names to their functions; settings_set reads two text arguments, and
 * the other entries need nothing but the application state.
 */
#include "commands/command_tables.h"
#include "commands/settings/settings_commands.h"

namespace velmora {

namespace {
const CommandSpec kCommands[] = {
    quick({"settings_get", [](const Call& c) -> OJson { return settings_get(c.app()); }}),
    {"settings_set",
     [](const Call& c) -> OJson {
         // Both arguments are read as text, so a number such as the concurrency has to arrive as a
         // string.
         auto key = c.arg<std::string>("key");
         auto value = c.arg<std::string>("value");
         return settings_set(c.app(), key, value);
     }},
    {"settings_test_connection", [](const Call& c) -> OJson { return settings_test_connection(c.app()); }},
    {"ai_models", [](const Call& c) -> OJson { return ai_models(c.app()); }},
    {"storage_root", [](const Call& c) -> OJson { return storage_root(c.app()); }},
};
}  // namespace

std::span<const CommandSpec> command_tables::settings() { return kCommands; }

}  // namespace velmora
