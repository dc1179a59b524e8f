#pragma once
// A local program flooding a loopback server with connections from 127.0.0.1 that never show
// a session: each of its threads keeps a ring of connections open and replaces the oldest with
// a new one as fast as it can, the new ones sending nothing, half a request head, or a whole
// request without a session, in turn.
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace velmora {

class ConnectionFlood {
public:
    ConnectionFlood(int port, int threads, int held_per_thread = 16);
    ~ConnectionFlood();  // stops, and closes what it holds
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // Connections opened so far.
    long long opened() const { return opened_; }

private:
    void flood(int port, int held);

    std::atomic<bool> done_{false};
    std::atomic<long long> opened_{0};
    std::vector<std::thread> threads_;
};

}  // namespace velmora
