#pragma once
#include "app/call.h"
#include "core/json.h"
#include "core/json_writer.h"

#include <variant>

namespace velmora {

// One command: its name and the function that reads its arguments (in declaration
// order, into locals) and runs it. A command that returns nothing answers null. A command
// whose result is large may write its JSON text itself instead of returning a tree.
struct CommandSpec {
    const char* name;
    std::variant<OJson (*)(const Call&), JsonText (*)(const Call&)> run;
    // Reads or writes local rows only and never waits on the network, a process or a file of
    // the user: a transport whose caller waits for the answer anyway may run it on its own thread.
    bool quick = false;

    // The command's result as compact JSON text.
    std::string result_text(const Call& call) const;
};

// The same command, marked quick.
constexpr CommandSpec quick(CommandSpec command) {
    command.quick = true;
    return command;
}

}  // namespace velmora
