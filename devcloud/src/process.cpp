/*
 * Runs a child process to its end and returns its exit code and output. The output comes through a
 * pipe that the parent drains to end of file before it waits, because waiting first could deadlock
 * with a child blocked on a full pipe.
 */
#include "process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace devcloud {

ProcessResult run_process(const std::vector<std::string>& argv) {
    ProcessResult result;
    if (argv.empty()) return result;
    int pipefd[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copies at 1 and 2 do not carry the
    // flag.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        result.output = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    // posix_spawnp returns the error number itself, so rc is used here and not errno.
    if (rc != 0) {
        ::close(pipefd[0]);
        result.output = "cannot run " + argv[0] + ": " + std::strerror(rc);
        return result;
    }
    char buf[4096];
    for (;;) {
        // End of file comes only when no write end is left open, which is why the parent closed
        // its own above.
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) {
            // Output past about 1 MiB is still read but dropped, so the child can go on writing.
            if (result.output.size() < (1u << 20)) result.output.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by a signal has no exit status and is reported as -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace devcloud
