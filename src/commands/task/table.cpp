/*
 * Binds the task command names to handlers that take what they need from the call, its arguments,
 * app state or queue, and pass it to the task functions.
 */
#include "commands/command_tables.h"
#include "commands/task/task_commands.h"

namespace velmora {

namespace {
const CommandSpec kCommands[] = {
    {"task_stats", [](const Call& c) { return task_stats(c.app()); }},
    {"task_retry",
     [](const Call& c) {
         auto id = c.arg<std::string>("id");
         return task_retry(c.app(), c.queue(), id);
     }},
    {"task_cancel",
     [](const Call& c) {
         auto id = c.arg<std::string>("id");
         return task_cancel(c.app(), id);
     }},
    {"task_count", [](const Call& c) { return task_count(c.app()); }},
    quick({"task_list",
           [](const Call& c) {
               // An empty limit or offset is passed on as it is; task_list puts 100 and 0 in its
               // place.
               auto limit = c.opt<int64_t>("limit");
               auto offset = c.opt<int64_t>("offset");
               return task_list(c.app(), limit, offset);
           }}),
};
}  // namespace

std::span<const CommandSpec> command_tables::task() { return kCommands; }

}  // namespace velmora
