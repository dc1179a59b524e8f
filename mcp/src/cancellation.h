#pragma once
// Lets a running tool call be stopped: by the client's notifications/cancelled, at shutdown, or
// when the workbench ends. Waits are interruptible so a poll loop ends as soon as the call is
// cancelled. A request the service may charge for is let end first: cut off on its way, its job
// could be paid for and never named to the agent.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mcp {

class Cancellation {
public:
    void cancel();
    // Asked to cancel, and no request is let end just now.
    bool cancelled() const;
    // Waits for `d` unless cancelled first; true when the whole wait ran.
    bool wait_for(std::chrono::milliseconds d) const;

    // While one lives, a cancellation waits until it ends (the request it covers ends within its
    // own time limit).
    class Deferral {
    public:
        explicit Deferral(const Cancellation& cancellation);
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
        // The call was cancelled before: the request is not to be made at all.
        bool too_late() const { return too_late_; }

    private:
        const Cancellation& cancellation_;
        bool too_late_;
    };

private:
    bool in_effect() const { return asked_ && deferrals_ == 0; }

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    bool asked_ = false;
    mutable int deferrals_ = 0;
};

}  // namespace mcp
