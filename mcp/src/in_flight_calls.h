#pragma once
// The tool calls now running, so that a client's notifications/cancelled (naming the request
// id within its session) or the server's shutdown can stop them.
#include "cancellation.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace mcp {

class InFlightCalls {
public:
    // Registers a call for as long as the returned guard lives.
    class Guard {
    public:
        Guard(InFlightCalls& calls, std::string key);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        const Cancellation& cancellation() const { return *cancellation_; }

    private:
        InFlightCalls& calls_;
        std::string key_;
        std::shared_ptr<Cancellation> cancellation_;
    };

    void cancel(const std::string& key);
    // Cancels every running call and every call started from now on.
    void cancel_all();

private:
    std::mutex mu_;
    std::multimap<std::string, std::shared_ptr<Cancellation>> calls_;
    bool closed_ = false;
};

}  // namespace mcp
