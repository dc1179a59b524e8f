#pragma once
#include "app/command_spec.h"

#include <span>

// Each command group lists its commands in its own table; the program joins them all.
namespace velmora::command_tables {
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
}  // namespace velmora::command_tables
