/*
 * Runs the server binary as a child process and learns its port by reading the log file its output
 * goes to. The constructor builds the environment, spawns the child and polls the log until the
 * listening line is complete, so a constructed object has a usable port. pid_ is positive while
 * the child is still to be reaped and -1 afterwards. Both stop and wait_exit keep to this, because
 * a reaped pid may be given to another process and must not be signalled.
 */
#include "mcp_process.h"

#include "core/child_environment.h"
#include "support/test_limit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace mcp_test {
namespace {

using namespace std::chrono_literals;

const std::string kListening = "velmora-mcp listening on http://127.0.0.1:";

// The test's environment without the server's own variables and without proxies, which would
// send loopback requests elsewhere.
std::vector<std::string> child_environment(const McpProcess::Config& c) {
    static const std::vector<std::string> dropped = {
        "VELMORA_TOKEN", "VELMORA_BASE_URL", "VELMORA_WORKDIR", "VELMORA_TOKEN_UPDATES", "http_proxy",
        "https_proxy",   "all_proxy",        "HTTP_PROXY",      "HTTPS_PROXY",           "ALL_PROXY"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // An entry without "=" gives npos here, and the whole entry is then its name.
        const std::string name = entry.substr(0, entry.find('='));
        // Inherited values are dropped before new ones are added below, since a name listed twice
        // leaves it to the reader which value counts.
        if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) env.push_back(entry);
    }
    // These three are set even when empty, so a config with token "" gives the child
    // "VELMORA_TOKEN=".
    env.push_back("VELMORA_TOKEN=" + c.token);
    env.push_back("VELMORA_BASE_URL=" + c.base_url);
    env.push_back("VELMORA_WORKDIR=" + c.workdir.string());
    if (c.sign_in_channel >= 0) env.push_back("VELMORA_TOKEN_UPDATES=stdin");
    return env;
}

// With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended. That success
// also reaps the child, so it is reported once: a caller that gets true must set pid_ to -1.
bool exited(pid_t pid, int* status = nullptr) {
    int ignored = 0;
    return ::waitpid(pid, status ? status : &ignored, WNOHANG) == pid;
}

}  // namespace

McpProcess::McpProcess(const Config& config) : log_(log_dir_ / "velmora-mcp.log") {
    // With a launcher, argv[0] is the launcher's program and the server binary becomes one of its
    // arguments. posix_spawn does not search PATH, so argv[0] has to be a path.
    std::vector<std::string> argv = config.launcher;
    argv.push_back(VELMORA_MCP_BIN);
    argv.insert(argv.end(), config.args.begin(), config.args.end());
    std::vector<std::string> env = child_environment(config);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (config.sign_in_channel >= 0) posix_spawn_file_actions_adddup2(&actions, config.sign_in_channel, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is duplicated from standard output after that was opened, so both share one
    // file offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, child_environment::pointers(argv).data(),
                               child_environment::pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so it is rc and not errno that is turned into
    // text.
    if (rc != 0) throw std::runtime_error("cannot start velmora-mcp: " + std::string(std::strerror(rc)));

    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    for (;;) {
        const std::string out = output();
        // The newline is required as well, since a half-written line could show "412" of port
        // 41234.
        if (const size_t at = out.find(kListening);
            at != std::string::npos && out.find('\n', at) != std::string::npos) {
            port_ = std::stoi(out.substr(at + kListening.size()));
            return;
        }
        if (exited(pid_)) {
            // exited has just reaped the child, so its pid must not be used again.
            pid_ = -1;
            throw std::runtime_error("velmora-mcp exited before listening: " + out);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // A constructor that throws never runs the destructor, so the child has to be stopped
            // here.
            stop();
            throw std::runtime_error("velmora-mcp did not start in time: " + out);
        }
        std::this_thread::sleep_for(20ms);
    }
}

McpProcess::~McpProcess() { stop(); }

void McpProcess::stop() {
    // Besides skipping a child already reaped, this keeps kill from getting -1, which would signal
    // every process the test may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    bool gone = false;
    // 250 rounds of 20 ms give the server about 5 seconds to end by itself before it is killed.
    for (int i = 0; i < 250 && !gone; ++i) {
        gone = exited(pid_);
        if (!gone) std::this_thread::sleep_for(20ms);
    }
    if (!gone) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

std::optional<int> McpProcess::wait_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // On a timeout pid_ is kept, so the destructor can still stop the child. The status returned
    // is the raw one from waitpid, to be read with WIFEXITED and its kin; if the child was reaped
    // earlier, the loop is skipped and the result is 0.
    while (pid_ > 0 && !exited(pid_, &status)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    return status;
}

std::string McpProcess::output() const {
    std::ifstream in(log_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace mcp_test

}  // namespace velmora
