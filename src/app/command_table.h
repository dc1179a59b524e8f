#pragma once
#include "app/call.h"
#include "core/json.h"
#include "core/json_writer.h"
#include <span>
#include <variant>
#include <vector>

// One command: its name and the function that reads its arguments (in declaration
// order, into locals) and runs it. A command that returns nothing answers null. A command
// whose result is large may write its JSON text itself instead of returning a tree.
struct CommandSpec {
    const char* name;
    std::variant<OJson (*)(const Call&), JsonText (*)(const Call&)> run;

    // The command's result as compact JSON text.
    std::string result_text(const Call& call) const;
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
