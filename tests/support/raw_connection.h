#pragma once
// A plain TCP connection to a loopback server, closed when it goes: for requests written byte
// for byte, and for clients that connect and then say too little.
#include "support/test_limit.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

struct RawConnection {
    int fd = -1;
    explicit RawConnection(int port);
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&&) = delete;
    ~RawConnection();
    void send(const std::string& text) const;
    // Reads one whole answer whose body is `length` bytes long; "" when the server closed.
    std::string answer(size_t length) const;
    // Whether the server has closed the connection (without waiting for it to).
    bool closed_by_server() const;
};

// How many of `connections` the server has closed, waiting up to `limit` for it to close one.
long closed_by_server(const std::vector<RawConnection>& connections, std::chrono::milliseconds limit = kTestLimit);

// Clients that never finish a request: each opens with `start` and then sends one more header
// line every half second, often enough that no read time-out ends it, until they go.
class SlowClients {
public:
    SlowClients(int port, int count, const std::string& start);
    ~SlowClients();

private:
    std::mutex lock_;
    std::vector<RawConnection> held_;
    std::atomic<bool> done_{false};
    std::thread trickle_;
};

}  // namespace velmora
