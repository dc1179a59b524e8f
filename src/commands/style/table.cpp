/*
 * Maps the two style command names to captureless lambdas that pass the call's app state on, and
 * hands the table out as a span over static storage.
 */
#include "commands/command_tables.h"
#include "commands/style/style_commands.h"

namespace velmora {

namespace {
constexpr CommandSpec kCommands[] = {
    {"styles_sync", [](const Call& c) -> OJson { return styles_sync(c.app()); }},
    {"styles_list", [](const Call& c) -> OJson { return styles_list(c.app()); }},
};
}  // namespace

std::span<const CommandSpec> command_tables::style() { return kCommands; }

}  // namespace velmora
