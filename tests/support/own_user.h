#pragma once
// Threads the system refuses, for real: a process running as a user of its own, whose limit on
// processes (which counts threads too) binds it as it binds no root process.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::own_user {

// A user id that no other process runs as: this test process's own.
uid_t id();

// Why this run cannot act as another user ("" when it can: only root can).
std::string why_unavailable();

// What goes before a program's command line to start it as the user, allowed `processes`
// processes and threads in all.
std::vector<std::string> launcher(int processes);
// Lets the user write in `dir` (a directory the test made).
void hand_over(const std::filesystem::path& dir);

// The limit of a child process started by in_child: while imposed, every thread it tries to
// start is refused.
struct ThreadCap {
    void impose() const;
    void lift() const;
};

// Runs `body` in a child process as the user, threads allowed, and returns what it reported:
// "" when everything held, else its complaints, or how the child ended when it did not finish.
std::string in_child(const std::function<std::string(const ThreadCap&)>& body);

}  // namespace velmora::own_user
