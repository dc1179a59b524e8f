/*
 * Runs child processes in two ways. run_command() collects a program's output until it ends, while
 * DevcloudProcess keeps a server running and talks to it over HTTP. start() spawns the server,
 * then blocks in read_port() until the first output line names the port, so a constructed object
 * is already listening. The control calls build on that port, and stop() undoes start() and may be
 * called again without effect.
 */
#include "support/devcloud_process.h"

#include "support/test_limit.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace test_support {
namespace {

const std::string kListening = "velmora-devcloud listening on http://127.0.0.1:";

pid_t spawn(const std::vector<std::string>& argv, int stdout_fd, int stderr_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves the target descriptor without close-on-exec, so the child keeps its standard
    // streams while the O_CLOEXEC pipe ends vanish at exec.
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    // A signal can interrupt waitpid before the child has ended, so EINTR only repeats the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the stand-in's first line; its port ends it.
int read_port(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("velmora-devcloud did not start in time");
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check above, which decides
        // whether to give up.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("velmora-devcloud exited before listening");
        // The line may arrive in pieces, so they are gathered until a newline shows up.
        line.append(buf, static_cast<size_t>(n));
    }
    line.resize(line.find('\n'));
    if (!line.starts_with(kListening)) throw std::runtime_error("unexpected first line: " + line);
    return std::stoi(line.substr(kListening.size()));
}

nlohmann::json parse_reply(const httplib::Result& res, const std::string& what) {
    if (!res) throw std::runtime_error(what + ": " + httplib::to_string(res.error()));
    if (res->status < 200 || res->status > 299)
        throw std::runtime_error(what + ": status " + std::to_string(res->status) + " " + res->body);
    // An empty 2xx body is not valid JSON for parse(), so it becomes null.
    return res->body.empty() ? nlohmann::json() : nlohmann::json::parse(res->body);
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv) {
    CommandResult result;
    int fds[2];
    // With an empty argv or no pipe, the result keeps its exit code of -1 and an empty output.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return result;
    pid_t pid = -1;
    try {
        // Both streams share one pipe, which keeps their output in the order it was written.
        pid = spawn(argv, fds[1], fds[1]);
    } catch (const std::exception& e) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.output = e.what();
        return result;
    }
    ::close(fds[1]);
    char buf[4096];
    // The pipe is drained before the wait, because a child blocked on a full pipe would never
    // exit. End of file comes only because the parent has closed its own write end.
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) result.output.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(fds[0]);
    result.exit_code = wait_for(pid);
    return result;
}

DevcloudProcess::DevcloudProcess() : DevcloudProcess(Config{}) {}

DevcloudProcess::DevcloudProcess(Config config) : config_(std::move(config)) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-devcloud-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    data_dir_ = tmpl;
    try {
        start(0);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the directory is removed here. The
        // error_code overload keeps a failed removal from replacing the original exception.
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
        throw;
    }
}

DevcloudProcess::~DevcloudProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
}

void DevcloudProcess::start(int port) {
    // Port 0 lets the system choose a free port, which read_port() then learns.
    std::vector<std::string> argv = {VELMORA_DEVCLOUD_BIN, "--port", std::to_string(port), "--data",
                                     data_dir_.string()};
    if (config_.test_controls) argv.push_back("--test-controls");
    argv.insert(argv.end(), config_.extra_args.begin(), config_.extra_args.end());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    try {
        // With -1 the child's standard error stays that of the test process.
        pid_ = spawn(argv, fds[1], -1);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    // The read end stays open until stop(), so that later output of the child does not meet a
    // broken pipe.
    stdout_fd_ = fds[0];
    try {
        port_ = read_port(stdout_fd_);
    } catch (...) {
        // The child may be running without having reported a port, so it is ended and reaped
        // before the error goes on.
        stop();
        throw;
    }
}

void DevcloudProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // A process that ignores SIGTERM (a stuck handler) is killed after a grace period.
        for (int i = 0; i < 100; ++i) {
            // WNOHANG makes this a poll: 100 rounds of 20 ms give the process about two seconds.
            // An error other than EINTR means there is no child left to wait for, which counts as
            // stopped.
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait_for(pid_);
            pid_ = -1;
        }
    }
    if (stdout_fd_ >= 0) {
        ::close(stdout_fd_);
        stdout_fd_ = -1;
    }
}

void DevcloudProcess::restart() {
    // Passing the old port instead of 0 keeps base_url() the same across the restart.
    const int port = port_;
    stop();
    start(port);
}

std::string DevcloudProcess::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string DevcloudProcess::base_url() const { return origin() + "/api"; }

std::string DevcloudProcess::control_path(const std::string& path) const {
    // "reset", "/reset" and "/__dev/reset" all end up as "/__dev/reset".
    if (path.starts_with("/__dev/")) return path;
    return "/__dev/" + (path.starts_with("/") ? path.substr(1) : path);
}

nlohmann::json DevcloudProcess::post_control(const std::string& path, const nlohmann::json& body) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(kTestLimit);
    const std::string p = control_path(path);
    return parse_reply(client.Post(p, body.dump(), "application/json"), "POST " + p);
}

nlohmann::json DevcloudProcess::get_control(const std::string& path) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(kTestLimit);
    const std::string p = control_path(path);
    return parse_reply(client.Get(p), "GET " + p);
}

nlohmann::json DevcloudProcess::journal() const { return get_control("journal")["entries"]; }

}  // namespace test_support

}  // namespace velmora
