#include "app/command_table.h"

std::span<const CommandSpec> command_tables::shot() { return {}; }
