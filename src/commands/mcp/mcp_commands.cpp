#include "commands/mcp/mcp_commands.h"

#include "commands/mcp/sign_in_channel.h"
#include "core/app_error.h"
#include "core/child_environment.h"
#include "core/executables.h"
#include "core/runtime.h"
#include "core/sign_in_identity.h"
#include "secure/tokens.h"
#include "services/cloud_settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace {
namespace fs = std::filesystem;

std::vector<std::string> agent_environment(const std::string& token, const std::string& base_url,
                                           const fs::path& workdir) {
    return child_environment::with({"VELMORA_TOKEN=" + token, "VELMORA_BASE_URL=" + base_url,
                                    "VELMORA_WORKDIR=" + workdir.string(), "VELMORA_TOKEN_UPDATES=stdin"});
}

// The started child, the read end of the pipe that carries its output and this side of the
// socket on its standard input, over which it gets renewed sign-ins.
struct Child {
    pid_t pid;
    int output;
    int sign_in;
};

Child launch(const fs::path& program, uint16_t port, std::vector<std::string> env) {
    std::vector<std::string> args = {program.string(), "--http", "--port", std::to_string(port)};
    auto argv = child_environment::pointers(args);
    auto envp = child_environment::pointers(env);

    // Its output tells whether it took the port: only its own line counts as started, never
    // another program's answer on that port. After the start the output is read and dropped.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw AppError("E_MCP", std::string("MCP 启动失败: ") + std::strerror(errno));
    int socket_fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_fds) != 0) {
        const int error = errno;
        for (const int fd : pipe_fds) ::close(fd);
        throw AppError("E_MCP", std::string("MCP 启动失败: ") + std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket_fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ::close(socket_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        ::close(socket_fds[0]);
        throw AppError("E_MCP", std::string("MCP 启动失败: ") + std::strerror(rc));
    }
    return {pid, pipe_fds[0], socket_fds[0]};
}

// Reads the child's output until it says it listens (true) or ends, or the time is up
// (false); `said` keeps what it wrote.
bool wait_listening(int output, std::string& said) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[512];
    while (said.find("listening on") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{output, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        said.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// The last line the child wrote, as the reason it did not start.
std::string last_line(const std::string& said) {
    std::string t = said;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

// Until the child's output ends: drops what it writes and answers what it asks on its channel.
void relay(int output, mcp::SignInChannel& channel) {
    bool channel_open = true;
    char sink[512];
    for (;;) {
        pollfd p[2] = {{output, POLLIN, 0}, {channel_open ? channel.fd() : -1, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents != 0) channel_open = channel.serve();
        if (p[0].revents != 0) {
            const ssize_t n = ::read(output, sink, sizeof sink);
            if (n == 0 || (n < 0 && errno != EINTR)) return;
        }
    }
}

bool wait_health(uint16_t port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(std::chrono::milliseconds(500));
        client.set_read_timeout(std::chrono::milliseconds(500));
        if (auto res = client.Get("/health"); res && res->status >= 200 && res->status <= 299) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}
}  // namespace

namespace mcp {
OJson status_json(bool running, uint16_t port, McpState::Needs needs) {
    OJson o;
    o["host"] = "127.0.0.1";
    o["needs"] = needs == McpState::Needs::sign_in   ? OJson("sign_in")
                 : needs == McpState::Needs::restart ? OJson("restart")
                                                     : OJson();
    o["port"] = port;
    o["running"] = running;
    o["url"] = "http://127.0.0.1:" + std::to_string(port);
    return o;
}
}  // namespace mcp

OJson mcp_status(AppState& app, McpState& mcp) {
    const auto running = mcp.running();
    if (!running) return mcp::status_json(false, McpState::kDefaultPort);
    // A server stays with the address it was started against: only a restart takes it to a new one.
    const bool moved = service_address(running->service) != service_address(settings::cloud_client(*app.pool).base());
    return mcp::status_json(true, running->port, moved ? McpState::Needs::restart : mcp.needs());
}

OJson mcp_stop(McpState& mcp) {
    mcp.shutdown();
    return mcp::status_json(false, McpState::kDefaultPort);
}

OJson mcp_start(const AppHandle& handle, AppState& app, McpState& mcp, std::optional<uint16_t> requested) {
    const std::string base_url = settings::cloud_client(*app.pool).base();
    // A pair stored without its service is first taken as this address's, as every read with an
    // address takes it; the server is given only a token of the service it talks to.
    const auto tokens = secure::load_tokens_at(base_url);
    if (!tokens) throw AppError("E_NOT_LOGGED_IN", "请先登录后再开启 MCP 服务");
    if (!mcp::pair_of_service(*tokens, base_url))
        throw AppError("E_NOT_LOGGED_IN", "当前登录属于另一个云服务地址，请重新登录后再开启 MCP 服务");
    const uint16_t port = requested.value_or(McpState::kDefaultPort);

    std::lock_guard starting(mcp.starting);
    if (mcp.is_running()) return mcp_status(app, mcp);

    if (handle.data_dir.empty()) throw AppError("E_PATH", "the application data directory is unknown");
    const fs::path workdir = handle.data_dir / "mcp-projects";
    std::error_code ignored;
    fs::create_directories(workdir, ignored);

    const auto program = executables::find("velmora-mcp");
    if (!program)
        throw AppError("E_MCP", "velmora-mcp sidecar 未就绪: velmora-mcp not found beside velmora or on PATH");
    const Child child = launch(*program, port, agent_environment(tokens->access, base_url, workdir));
    mcp.record({child.pid, port, base_url});
    // Every pair stored from now on goes to this server while it runs (the watcher holds the
    // channel weakly: the monitor owns it and drops it when the process ends).
    auto channel = std::make_shared<mcp::SignInChannel>(child.sign_in, mcp, child.pid, base_url);
    secure::watch([weak = std::weak_ptr(channel)](const std::optional<secure::Tokens>& stored) {
        if (const auto channel = weak.lock()) channel->hand(stored);
    });
    std::string said;
    const bool listening = wait_listening(child.output, said);
    // The monitor drains the output, serves the channel, reaps the process and forgets it when it
    // ends, whoever ended it.
    auto monitor = [&mcp, child, channel]() mutable {
        relay(child.output, *channel);
        channel.reset();
        ::close(child.output);
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
        mcp.forget(child.pid);
    };
    try {
        Runtime::shared().spawn(monitor);
    } catch (const Runtime::NoThread&) {
        // A service nothing watches is not left behind: it ends before the failure is told.
        mcp.shutdown();
        monitor();
        throw;
    }

    if (!listening || !wait_health(port) || !mcp.is_running()) {
        mcp.shutdown();
        const std::string reason = last_line(said);
        throw AppError("E_MCP", "MCP 服务未就绪(端口 " + std::to_string(port) + " 可能被占用)" +
                                    (reason.empty() ? "" : ": " + reason));
    }
    return mcp::status_json(true, port);
}

}  // namespace velmora
