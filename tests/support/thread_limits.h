#pragma once
// A loopback server that cannot start a thread for every connection: the limits under which
// starting a connection's thread fails, imposed on the running program once it listens.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora {

enum class ThreadLimit {
    // Room for a few dozen more thread stacks in the program's address space.
    AddressSpace,
    // 300 processes and threads for the user the program runs as. The limit binds no root
    // process, so the program is started as an unprivileged user, which only root can do.
    UserProcesses,
};

const char* name_of(ThreadLimit limit);
// Whether this run can impose the limit for real ("" when it can, else why not).
std::string why_not_imposable(ThreadLimit limit);
// What goes before the program's command line to start it under the limit (the limit on
// processes is set at the start, as `ulimit -u` does; only root may change another user's).
std::vector<std::string> launcher_for(ThreadLimit limit);
// Lets the user the program runs as write in `dir` (a directory the test made).
void hand_over(const std::filesystem::path& dir, ThreadLimit limit);
// Imposes the limit on address space on the running program, once it listens; the other is
// already in force.
void impose(ThreadLimit limit, pid_t pid);

// Whether the process has neither exited nor been killed (it is not reaped here).
bool still_running(pid_t pid);

}  // namespace velmora
