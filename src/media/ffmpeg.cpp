#include "media/ffmpeg.h"

#include "core/app_error.h"
#include "core/child_environment.h"
#include "core/executables.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace ffmpeg {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Cuts a byte stream into lines at "\n"; the text after the last one is a line of its own.
class LineSplitter {
public:
    explicit LineSplitter(const std::function<void(std::string_view)>& sink) : sink_(sink) {}
    void feed(std::string_view chunk) {
        size_t start = 0;
        for (size_t nl = chunk.find('\n'); nl != std::string_view::npos; nl = chunk.find('\n', start)) {
            pending_.append(chunk.substr(start, nl - start));
            emit();
            start = nl + 1;
        }
        pending_.append(chunk.substr(start));
    }
    void finish() {
        if (!pending_.empty()) emit();
    }

private:
    void emit() {
        if (sink_) sink_(pending_);
        pending_.clear();
    }
    const std::function<void(std::string_view)>& sink_;
    std::string pending_;
};

[[noreturn]] void fail_start(const char* what, int err) {
    throw StartError(std::string(what) + ": " + std::strerror(err));
}

// Forked by hand rather than with posix_spawn, which cannot ask for a parent-death signal: the
// program is killed when this thread ends, so a render never outlives a killed `velmora`.
// Between fork and exec the child makes only async-signal-safe calls; an exec failure comes
// back through a close-on-exec pipe.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, int out_w, int err_w) {
    const std::string path = program.string();
    auto env = child_environment::with(environment);
    auto envp = child_environment::pointers(env);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) fail_start("pipe", errno);
    Fd status_r{status[0]}, status_w{status[1]};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) fail_start("fork", errno);
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent was gone before the signal was asked for
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0 && ::dup2(in, 0) >= 0 && ::dup2(out_w, 1) >= 0 && ::dup2(err_w, 2) >= 0)
            ::execve(path.c_str(), argv.data(), envp.data());
        const int err = errno;
        [[maybe_unused]] const auto written = ::write(status_w.fd, &err, sizeof err);
        ::_exit(127);
    }
    status_w.close();
    int err = 0;
    ssize_t n;
    while ((n = ::read(status_r.fd, &err, sizeof err)) < 0 && errno == EINTR) {}
    if (n == static_cast<ssize_t>(sizeof err)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        fail_start(path.c_str(), err);
    }
    return pid;
}

Exit reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return {};
    if (WIFEXITED(status)) return {WEXITSTATUS(status)};
    return {std::nullopt, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// How often a program that may be stopped is asked about while it prints nothing.
constexpr int kStopPollMs = 100;

// Reads both pipes until each reaches its end, handing the bytes to their splitters; throws
// `Stopped` as soon as `stop` says so.
void pump(Fd& out, Fd& err, LineSplitter& out_lines, LineSplitter& err_lines, const std::function<bool()>& stop) {
    char buffer[65536];
    while (out.fd >= 0 || err.fd >= 0) {
        if (stop && stop()) throw Stopped();
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}};
        if (::poll(fds, 2, stop ? kStopPollMs : -1) < 0) {
            if (errno == EINTR) continue;
            fail_start("poll", errno);
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            Fd& fd = i == 0 ? out : err;
            LineSplitter& lines = i == 0 ? out_lines : err_lines;
            const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                lines.finish();
                fd.close();
            } else {
                lines.feed(std::string_view(buffer, static_cast<size_t>(n)));
            }
        }
    }
}
}  // namespace

std::filesystem::path prepare() {
    auto found = executables::find("ffmpeg");
    if (!found) throw AppError("E_FFMPEG", "ffmpeg sidecar 未就绪: ffmpeg not found beside velmora or on PATH");
    return *found;
}

Exit follow(const std::filesystem::path& program, const std::vector<std::string>& args, const LineHandlers& handlers,
            const std::vector<std::string>& environment, const std::function<bool()>& stop) {
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) fail_start("pipe", errno);
    Fd out{out_pipe[0]}, out_w{out_pipe[1]};
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) fail_start("pipe", errno);
    Fd err{err_pipe[0]}, err_w{err_pipe[1]};

    const pid_t pid = spawn(program, args, environment, out_w.fd, err_w.fd);
    out_w.close();
    err_w.close();

    LineSplitter out_lines(handlers.out), err_lines(handlers.err);
    try {
        pump(out, err, out_lines, err_lines, stop);
    } catch (...) {
        ::kill(pid, SIGKILL);
        reap(pid);
        throw;
    }
    return reap(pid);
}

Collected run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args) {
    Collected c;
    auto append_to = [](std::string& buffer) {
        return [&buffer](std::string_view line) {
            buffer.append(line);
            buffer.push_back('\n');
        };
    };
    c.exit_code = follow(program, args, {append_to(c.out), append_to(c.err)}).code;
    return c;
}

}  // namespace ffmpeg

}  // namespace velmora
