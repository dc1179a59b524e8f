/*
 * Maps the MCP command names to lambdas that unpack a Call for the functions behind them; the span
 * handed out stays valid because the table is static.
 */
#include "commands/command_tables.h"
#include "commands/mcp/mcp_commands.h"

namespace velmora {

namespace {
const CommandSpec kCommands[] = {
    quick({"mcp_status", [](const Call& c) { return mcp_status(c.app(), c.mcp()); }}),
    {"mcp_stop", [](const Call& c) { return mcp_stop(c.mcp()); }},
    {"mcp_start",
     [](const Call& c) {
         auto port = c.opt<uint16_t>("port");
         return mcp_start(c.handle(), c.app(), c.mcp(), port);
     }},
};
}  // namespace

std::span<const CommandSpec> command_tables::mcp() { return kCommands; }

}  // namespace velmora
