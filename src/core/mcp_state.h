#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velmora {

// The MCP server child process that this application started, if any.
class McpState {
public:
    static constexpr uint16_t kDefaultPort = 52333;

    struct Running {
        pid_t pid;
        uint16_t port;
        std::string service;  // the cloud service's base URL it was started against, trailing "/" removed
    };

    // What the running server lacks to go on serving the account: nothing; a sign-in (Velmora
    // signed out, or its sign-in could not be renewed), which it takes up once Velmora has one;
    // or a restart (a renewed sign-in could not be handed to it, or Velmora's sign-in is now
    // another service's).
    enum class Needs { nothing, sign_in, restart };

    bool is_running();
    std::optional<Running> running();
    Needs needs();
    // Only while the record still names this process.
    void set_needs(pid_t pid, Needs needs);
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
    Needs needs_ = Needs::nothing;
};

}  // namespace velmora
