#pragma once
// One client holding many MCP sessions whose connections never finish a request: each session
// is opened, then its connection sends a request a byte at a time (its head, or its body after
// a whole head), slowly enough to last the test and often enough that no read time-out ends it.
#include "support/raw_connection.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::mcp_test {

class TricklingSessions {
public:
    enum class Part { Head, Body };
    struct Plan {
        int sessions;
        // Whether each connection first carries its session's initialize whole (and so is
        // proven), or trickles the first request it sends.
        bool proven_first;
        Part trickled;
    };
    TricklingSessions(int port, const Plan& plan);
    ~TricklingSessions();
    TricklingSessions(const TricklingSessions&) = delete;
    TricklingSessions& operator=(const TricklingSessions&) = delete;

private:
    struct Trickle {
        RawConnection connection;
        std::string rest;  // what it has still to send, a byte at a time
    };

    std::mutex lock_;
    std::vector<Trickle> held_;
    std::atomic<bool> done_{false};
    std::thread trickle_;
};

// Reads one whole HTTP answer with a Content-Length from a raw connection; "" when it closed.
std::string read_answer(const RawConnection& connection);
// A header's value in an answer read by read_answer; "" when absent.
std::string header_of(const std::string& answer, const std::string& name);

}  // namespace velmora::mcp_test
