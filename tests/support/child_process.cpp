/*
 * Runs a program with posix_spawn and reads its standard output through a pipe. The constructor
 * prepares the environment, the optional input and the pipe before it starts the child. After that
 * the reaped_ flag decides whether the process id may still be signalled, and the destructor ends
 * a child that was not waited for.
 */
#include "support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace {
// The name of a "NAME=value" entry, with its "=".
std::string_view name_of(const std::string& entry) { return std::string_view(entry).substr(0, entry.find('=') + 1); }
}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                           const std::optional<std::string>& input) {
    std::vector<std::string> env;
    // Inherited entries that extra_env replaces are left out. The "=" is part of the comparison,
    // so "PATH=/x" replaces PATH but leaves PATH_INFO alone.
    for (char** e = environ; *e; ++e)
        if (std::none_of(extra_env.begin(), extra_env.end(),
                         [&](const std::string& x) { return std::string_view(*e).starts_with(name_of(x)); }))
            env.emplace_back(*e);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // These arrays point into argv and env, so neither may change before the spawn. Both must end
    // in a null pointer.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The input is small: it waits in a pipe, which the program reads to its end.
    int input_fds[2] = {-1, -1};
    if (input) {
        // Written before the child exists, so nobody drains the pipe yet: input beyond its
        // capacity would block here. Close-on-exec keeps the original descriptors out of the
        // child, which gets only the copy made as descriptor 0.
        const bool handed = ::pipe2(input_fds, O_CLOEXEC) == 0 &&
                            ::write(input_fds[1], input->data(), input->size()) == ssize_t(input->size());
        // The child sees the end of its input only once the write end is closed.
        if (input_fds[1] >= 0) ::close(input_fds[1]);
        if (!handed) throw std::runtime_error("cannot hand over the standard input");
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    if (input) posix_spawn_file_actions_adddup2(&actions, input_fds[0], 0);
    // Does not search PATH, so argv[0] has to be a path to the program. Errors come back as the
    // return value.
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (input) ::close(input_fds[0]);
    out_fd_ = pipe_fds[0];
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
    // A reaped process id may already belong to another process, so it must not be signalled.
    if (!reaped_) {
        kill(SIGKILL);
        wait();
    }
    if (out_fd_ >= 0) ::close(out_fd_);
}

std::string ChildProcess::first_line(std::chrono::seconds limit) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of 100 ms, so the deadline is checked again even while the program
        // prints nothing.
        pollfd p{out_fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
        // The end of the output also leaves the loop, and an unfinished line is then dropped.
        if (::read(out_fd_, &c, 1) != 1) break;
        if (c == '\n') return line;
        line.push_back(c);
    }
    return {};
}

void ChildProcess::kill(int signal) {
    if (!reaped_) ::kill(pid_, signal);
}

int ChildProcess::wait() {
    int status = 0;
    // A signal arriving in the test process can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    reaped_ = true;
    return status;
}

}  // namespace velmora
