/*
 * Joins the command tables of the groups into one list, copying their entries in the order the
 * groups are named. Duplicates are not looked for, and a new group appears once its table is added
 * to this list.
 */
#include "command_table.h"

#include "commands/command_tables.h"

namespace velmora {

std::vector<CommandSpec> all_commands() {
    std::vector<CommandSpec> all;
    for (auto table :
         {command_tables::project(), command_tables::episode(), command_tables::shot(), command_tables::asset(),
          command_tables::style(), command_tables::auth(), command_tables::billing(), command_tables::voice(),
          command_tables::settings(), command_tables::task(), command_tables::mcp(), command_tables::ai_text(),
          command_tables::edit(), command_tables::export_()})
        all.insert(all.end(), table.begin(), table.end());
    return all;
}

}  // namespace velmora
