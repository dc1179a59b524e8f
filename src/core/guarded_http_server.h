#pragma once
// An HTTP server for loopback clients where connections that have not shown they belong
// cannot crowd out those that have, nor grow the process by what they send. cpp-httplib's own
// accept loop gives a connection its place before a single byte arrives, and its line reader
// keeps whatever a line without a newline brings; here each connection has a thread of its
// own, every request head is measured while it arrives (see request_head.h), a body is read
// only when a handler let the request through and only up to the payload limit, and a
// connection stays "unproven" until a handler vouches for it.
//
// Unproven connections beyond a small budget are closed once they had a fair chance: first
// those that finished a request without being vouched for, then those open past a short grace
// time, oldest first. A page's fresh connection, which sends its request at once, is never the
// one to go. Past a hard ceiling the oldest unproven connection goes anyway, but only for a
// source that has not been opening connections faster than a steady rate. Proven connections
// (a page's own, a real client's) are only bounded by a ceiling, past which the handler
// answers 503.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmora {

class GuardedHttpServer : public httplib::Server {
public:
    struct Limits {
        size_t unproven;  // unproven connections that may stay past their fair chance
        size_t proven;    // connections vouched for; beyond this vouching fails
    };
    explicit GuardedHttpServer(Limits limits);
    ~GuardedHttpServer() override;

    // Accepts on the bound socket until halt(), then waits for every connection to end.
    bool serve();
    // Stops accepting, ends idle connections at once and lets requests in progress finish.
    void halt();

    // From a handler: the connection of the request being handled has shown it belongs.
    // False when the ceiling of proven connections is reached (answer 503 and close).
    static bool vouch_for_current_connection();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd;
        std::string source;
        Clock::time_point opened;
        bool proven = false;
        bool spent = false;  // finished a request without being vouched for
        bool evicted = false;
    };
    using Entry = std::list<Connection>::iterator;
    struct Allowance {
        double connections;
        Clock::time_point at;
    };

    void admit(int fd, std::string source);
    void serve_connection(Entry connection);
    // With lock_ held: closes unproven connections past the budget that had their chance.
    void evict_past_budget(Clock::time_point now);
    void evict_oldest_unproven();  // with lock_ held
    void evict(Connection& connection);
    bool may_force_out(const std::string& source, Clock::time_point now);  // with lock_ held
    void mark_spent(Entry connection);
    bool vouch(Entry connection);
    void forget(Entry connection);

    static thread_local GuardedHttpServer* current_server_;
    static thread_local Entry current_entry_;

    const Limits limits_;
    std::mutex lock_;
    std::condition_variable all_closed_;
    std::list<Connection> open_;  // in the order they arrived
    size_t unproven_ = 0, proven_ = 0;
    std::unordered_map<std::string, Allowance> sources_;
    std::atomic<bool> halted_{false};
};

}  // namespace velmora
