#pragma once
// MCP sessions of the streamable HTTP transport: opened by a successful initialize (the id goes
// back in the Mcp-Session-Id header), required on every later request, ended by DELETE. The
// least recently used are forgotten beyond a bound, so abandoned clients cannot grow it forever.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace mcp {

class Sessions {
public:
    std::string open();
    // Whether the session is known; marks it used.
    bool touch(const std::string& id);
    // Whether it was known.
    bool close(const std::string& id);

private:
    std::mutex mu_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> last_used_;
};

}  // namespace mcp
