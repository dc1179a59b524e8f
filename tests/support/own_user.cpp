/*
 * Runs code as a user whose id is made from the process id, so that a limit on that user's
 * processes can bind it. One way is a command-line prefix for another program; the other forks a
 * child, changes its user and calls a body that can impose and lift the cap. The child's text
 * comes back through a pipe.
 */
#include "support/own_user.h"

#include <grp.h>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::own_user {

namespace {
// Far above the ids of the accounts of a system, one for each test process.
constexpr uid_t kFirstId = 2'000'000;

// The soft limit, under the hard one that the process keeps (raising that needs a privilege).
void set_processes(std::optional<rlim_t> soft) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0) throw std::runtime_error("cannot read the limit on processes");
    limit.rlim_cur = soft.value_or(limit.rlim_max);
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) throw std::runtime_error("cannot set the limit on processes");
}

void become_the_user() {
    set_processes(std::nullopt);
    // The groups go first: once the user id is no longer root's, the process may not change them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(id(), id(), id()) != 0 || ::setresuid(id(), id(), id()) != 0)
        throw std::runtime_error("cannot become user " + std::to_string(id()));
}

// Reads to the end of the stream, so the caller must first close its own copy of the pipe's write
// end. An interrupted read is tried again; another error ends it with what has come.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;)
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    return text;
}
}  // namespace

// Process 1234 gets 2001234; a forked child has another pid and so another id than its parent.
uid_t id() { return kFirstId + static_cast<uid_t>(::getpid()); }

std::string why_unavailable() {
    return ::geteuid() == 0 ? "" : "only root can run a program as a user of its own, whose processes a limit counts";
}

// prlimit sets the limit while still root, then setpriv drops to the user; the program and its
// arguments follow the closing "--".
std::vector<std::string> launcher(int processes) {
    const std::string user = std::to_string(id());
    return {"/usr/bin/prlimit",
            "--nproc=" + std::to_string(processes),
            "--",
            "/usr/bin/setpriv",
            "--reuid=" + user,
            "--regid=" + user,
            "--clear-groups",
            "--"};
}

void hand_over(const std::filesystem::path& dir) {
    if (::chown(dir.c_str(), id(), id()) != 0) throw std::runtime_error("cannot hand over " + dir.string());
}

// One process of the user's is as many as the child has: any new thread is one too many.
void ThreadCap::impose() const { set_processes(1); }
void ThreadCap::lift() const { set_processes(std::nullopt); }

std::string in_child(const std::function<std::string(const ThreadCap&)>& body) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe for the child's report";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(report[0]);
        std::string said;
        try {
            become_the_user();
            said = body(ThreadCap{});
        } catch (const std::exception& e) { said = std::string("the child failed: ") + e.what(); }
        // A pipe may take a long text in parts, so each write goes on where the last one stopped.
        for (size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(report[1], said.data() + at, said.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // Read before waiting: a child whose report overfills the pipe blocks until it is read, and
    // would never end.
    std::string said = read_all(report[0]);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) said += "the child was ended by signal " + std::to_string(WTERMSIG(status));
    return said;
}

}  // namespace velmora::own_user
