#pragma once
#include "app/command_spec.h"

#include <vector>

namespace velmora {

// Every command of the application: the tables of all command groups, joined.
std::vector<CommandSpec> all_commands();

}  // namespace velmora
