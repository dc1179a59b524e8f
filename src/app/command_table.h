#pragma once
#include "app/call.h"
#include "core/json.h"
#include <span>
#include <vector>

// One command: its name and the function that reads its arguments (in declaration
// order, into locals) and runs it. A command that returns nothing answers null.
struct CommandSpec {
    const char* name;
    OJson (*run)(const Call&);
};

// Each command group lists its commands in its own table; the dispatcher joins them.
namespace command_tables {
std::span<const CommandSpec> project();
std::span<const CommandSpec> episode();
std::span<const CommandSpec> shot();
std::span<const CommandSpec> asset();
std::span<const CommandSpec> style();
std::span<const CommandSpec> auth();
std::span<const CommandSpec> billing();
std::span<const CommandSpec> voice();
std::span<const CommandSpec> settings();
std::span<const CommandSpec> task();
std::span<const CommandSpec> mcp();
std::span<const CommandSpec> ai_text();
std::span<const CommandSpec> edit();
std::span<const CommandSpec> export_();
}  // namespace command_tables

std::vector<CommandSpec> all_commands();
