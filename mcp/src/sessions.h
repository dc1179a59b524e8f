#pragma once
// MCP sessions of the streamable HTTP transport: opened by a successful initialize (the id goes
// back in the Mcp-Session-Id header), required on every later request, ended by DELETE.
//
// The table is bounded, so abandoned or flooded sessions cannot grow it; when it is full a new
// session takes the place of another. On loopback every peer is 127.0.0.1, so a client is known
// only by the session ids it holds and the use it makes of them: sessions never used past their
// setup (initialize and its acknowledgement: what a flood of sessions does) give way first, the
// least recently used of them first; only when none is left does the least recently used of the
// sessions that did work go. A session with a request in progress never gives way.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace mcp {

class Sessions {
public:
    // Keeps its session from giving way while one of its requests is handled.
    class Use {
    public:
        Use(Sessions& sessions, std::string id) : sessions_(sessions), id_(std::move(id)) {}
        ~Use() { sessions_.release(id_); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Sessions& sessions_;
        const std::string id_;
    };

    // A new session's id; none when every session has a request in progress.
    std::optional<std::string> open();
    // Whether the session is known; marks it used (as setup).
    bool touch(const std::string& id);
    // A request of the session begins: marks it used (`work`: more than its setup) and holds it
    // until the returned use ends. Null when the session is unknown.
    std::shared_ptr<Use> begin(const std::string& id, bool work);
    // Whether it was known.
    bool close(const std::string& id);

private:
    using Clock = std::chrono::steady_clock;
    struct Session {
        Clock::time_point last_used;
        bool worked = false;
        int requests = 0;  // in progress
    };

    void release(const std::string& id);
    // With mu_ held: forgets the session that gives way first; false when none may.
    bool make_room();

    std::mutex mu_;
    std::unordered_map<std::string, Session> sessions_;
};

}  // namespace mcp
