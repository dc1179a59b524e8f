#pragma once
#include "app/command_spec.h"
#include <vector>

// Every command of the application: the tables of all command groups, joined.
std::vector<CommandSpec> all_commands();
