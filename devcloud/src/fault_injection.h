#pragma once
// Test-injected faults: for the next N requests matching a method and a path pattern, delay,
// hold, drop the connection, answer with a given status and body instead of the route (or after
// the route did its work, in place of its answer), or cut the route's streamed answer short.
#include <condition_variable>
#include <cstdint>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devcloud {

class Call;

struct FaultRule {
    int64_t id = 0;
    std::string method;     // "" or "*": any
    std::string pattern;    // glob ("*" = any run of characters) over the path
    int64_t remaining = 1;  // < 0: every match
    int64_t delay_ms = 0;
    bool hold = false;  // wait until released (or 120 s)
    bool drop = false;
    std::optional<int> status;
    std::optional<nlohmann::json> body;
    std::optional<std::string> raw;
    std::string content_type = "text/plain";
    bool empty = false;
    std::optional<int64_t> cut_after;  // the route answers; its streamed body ends after this many bytes
    bool after_route = false;          // the route does its work first; the rule's outcome replaces its answer
};

class FaultInjector {
public:
    explicit FaultInjector(std::string prefix) : prefix_(std::move(prefix)) {}

    // Parses a rule given by the control route; throws ApiError on a malformed one.
    FaultRule add(const nlohmann::json& given);
    nlohmann::json list() const;
    void clear();
    void release_held();

    // Applies the first matching rule. True when the rule produced the outcome (a reply or a
    // dropped connection); false when the route should answer (no rule, or a pure delay/hold).
    bool apply(Call& call);

private:
    std::optional<FaultRule> take(const std::string& method, const std::string& path, const std::string& target);
    bool matches(const FaultRule& r, const std::string& method, const std::string& path,
                 const std::string& target) const;
    void hold_until_released();

    std::string prefix_;
    mutable std::mutex mu_;
    std::condition_variable released_;
    uint64_t release_generation_ = 0;
    std::vector<FaultRule> rules_;
    int64_t next_id_ = 0;
};

bool glob_match(const std::string& pattern, const std::string& text);

// Ends a streamed answer (a file or media download) after `bytes` bytes of its body, closing the
// connection while the client still waits for the rest; other answers stay whole.
void cut_streamed_body(httplib::Response& res, size_t bytes);

}  // namespace devcloud
