#pragma once
// Starts the real velmora-mcp on a free loopback port with the environment the workbench gives
// it, and stops it when destroyed. Its output goes to a file that tests can read.
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::mcp_test {

class McpProcess {
public:
    struct Config {
        std::string token;
        std::string base_url;
        std::filesystem::path workdir;
        // As the workbench passes them, but on a free port (the server prints the one it took).
        std::vector<std::string> args = {"--http", "--port", "0"};
        // A command the server is started through (to run it as another user); none by default.
        std::vector<std::string> launcher = {};
        // The server's end of a socket to put on its standard input, as the workbench's channel
        // for renewed sign-ins; none by default (standard input is /dev/null).
        int sign_in_channel = -1;
    };

    explicit McpProcess(const Config& config);
    ~McpProcess();
    McpProcess(const McpProcess&) = delete;
    McpProcess& operator=(const McpProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Waits up to `limit` for the server to end by itself: its wait status when it did (it is
    // then reaped), none when it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    // Everything the server wrote to its standard output and error so far.
    std::string output() const;

private:
    void stop();

    TempDir log_dir_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace velmora::mcp_test
