#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace velmora {

// The MCP server child process that this application started, if any.
class McpState {
public:
    static constexpr uint16_t kDefaultPort = 52333;

    struct Running {
        pid_t pid;
        uint16_t port;
    };

    bool is_running();
    uint16_t port_or_default();
    void record(Running running);
    // Clears the record only when it still names this process (a newer server keeps its own).
    void forget(pid_t pid);
    // Takes the record out and kills its process; quiet when nothing runs.
    void shutdown();

    // Held across a whole start so two overlapping starts cannot launch two servers.
    std::mutex starting;

private:
    std::mutex lock_;
    std::optional<Running> running_;
};

}  // namespace velmora
