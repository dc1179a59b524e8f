#pragma once
// An HTTP server for loopback clients where connections that have not shown they belong
// cannot crowd out those that have. cpp-httplib's own accept loop gives a connection its
// place before a single byte arrives, so a few hundred idle or trickling sockets take every
// place; here each connection has a thread of its own, a connection stays "unproven" until a
// handler vouches for it, unproven connections share a small budget, and a newcomer past
// that budget closes the oldest of them. Proven connections (a page's own, a real client's)
// are only bounded by a ceiling, past which the handler answers 503.
#include <atomic>
#include <condition_variable>
#include <httplib.h>
#include <list>
#include <mutex>

namespace velmora {

class GuardedHttpServer : public httplib::Server {
public:
    struct Limits {
        size_t unproven;  // connections not yet vouched for; the oldest goes when a newcomer needs its place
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
    struct Connection {
        int fd;
        bool proven = false;
        bool evicted = false;
    };
    using Entry = std::list<Connection>::iterator;

    void admit(int fd);
    void serve_connection(Entry connection);
    void evict_oldest_unproven();  // with lock_ held
    bool vouch(Entry connection);
    void forget(Entry connection);

    static thread_local GuardedHttpServer* current_server_;
    static thread_local Entry current_entry_;

    const Limits limits_;
    std::mutex lock_;
    std::condition_variable all_closed_;
    std::list<Connection> open_;  // in the order they arrived
    size_t unproven_ = 0, proven_ = 0;
    std::atomic<bool> halted_{false};
};

}  // namespace velmora
