#pragma once
// Lets a running tool call be stopped: by the client's notifications/cancelled or at shutdown.
// Waits are interruptible so a poll loop ends as soon as the call is cancelled.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mcp {

class Cancellation {
public:
    void cancel();
    bool cancelled() const;
    // Waits for `d` unless cancelled first; true when the whole wait ran.
    bool wait_for(std::chrono::milliseconds d) const;

private:
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    bool cancelled_ = false;
};

}  // namespace mcp
