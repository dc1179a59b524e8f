#pragma once
// An HTTP server for loopback clients where connections that have not shown they belong
// cannot crowd out those that have, nor grow the process by what they send. cpp-httplib's own
// accept loop gives a connection its place before a single byte arrives, and its line reader
// keeps whatever a line without a newline brings; here each connection has a thread of its
// own, every request head is measured while it arrives (see request_head.h), a body is read
// only when a handler let the request through and only up to the payload limit, a chunked
// body's framing lines are held to a line's size (see chunked_body.h), and a connection stays
// "unproven" until a handler vouches for it.
//
// Unproven connections beyond a small budget are closed once they had a fair chance: first
// those that finished a request without being vouched for and wait between requests (one
// answering its next request is not cut off mid-answer), then those whose request has been
// arriving for a short grace time (stalled inside its head or body), oldest first. One that has
// sent nothing yet is left to the keep-alive time-out: a browser opens connections ahead of its
// requests, and closing such a connection just as the request goes out fails that request. At a
// hard ceiling a newcomer takes the place of an unproven connection: one that finished a request
// without being vouched for and waits between requests, else one whose request is still
// arriving, else one that has sent nothing, else the oldest; a page's fresh connection sends its
// request at once and is vouched for before it is the oldest. Proven connections (a page's own,
// a real client's) never give way to unproven ones; past their own ceiling one gives way to a
// newly proven one: first one whose request has been arriving past a fair chance (a client
// trickling its head or body does no work; the slowest goes first), else the one idle the
// longest. Only when every proven connection is handling a request does the handler answer 503.
//
// A connection its client dropped before it was accepted (a flood's, mostly) is closed at once.
//
// When the system has no thread to spare for a connection (a limit on processes or on address
// space), unproven connections make room as at the ceiling; if none can, the newcomer is closed
// and the server goes on. Under a limit on address space, connection threads take at most half
// of the room the limit left when it was first seen, so that requests still find memory.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace velmora {

class GuardedHttpServer : public httplib::Server {
public:
    struct Limits {
        size_t unproven;  // unproven connections that may stay past their fair chance
        size_t proven;    // connections vouched for; beyond this vouching fails
    };
    explicit GuardedHttpServer(Limits limits);
    ~GuardedHttpServer() override;

    // Routes whose handlers, should they throw (out of memory under a limit), answer 500: the
    // library lets no exception through and the process would end.
    GuardedHttpServer& Get(const std::string& pattern, Handler handler);
    GuardedHttpServer& Post(const std::string& pattern, Handler handler);
    GuardedHttpServer& Delete(const std::string& pattern, Handler handler);
    GuardedHttpServer& set_pre_routing_handler(HandlerWithResponse handler);

    // What a request refused for the cookies it carries is answered, with status 431.
    struct Refusal {
        std::string content_type, body;
    };
    using CookieRefusal = std::function<Refusal(std::string_view request_line)>;
    // Before serve(): Cookie lines are read as long as a browser sends them, keeping only the
    // cookies named `name` (see request_head_cookies.h); a request whose cookies are past that is
    // answered with what `refusal` makes of its request line (empty when it did not end).
    void keep_only_cookie(std::string name, CookieRefusal refusal);

    // Accepts on the bound socket until halt(), then waits for every connection to end.
    bool serve();
    // Stops accepting, ends idle connections at once and lets requests in progress finish.
    void halt();

    // From a handler: the connection of the request being handled has shown it belongs.
    // False when proven connections are at their ceiling and each is in a request (answer 503
    // and close).
    static bool vouch_for_current_connection();
    // From a route handler: the request of the current connection arrived whole.
    static void request_taken();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd;
        Clock::time_point opened;
        Clock::time_point last_used;  // when its last request was answered
        bool proven = false;
        bool spent = false;    // finished a request without being vouched for
        bool busy = false;     // a request has begun arriving and is not answered yet
        bool evicted = false;  // closed by the server; its thread is ending
        // Its request has begun arriving (at `begun`) and no handler has it yet.
        bool arriving = false;
        Clock::time_point begun{};
    };
    using Entry = std::list<Connection>::iterator;

    void admit(int fd);
    bool thread_to_spare();
    bool start_thread(Entry connection);
    void serve_connection(Entry connection);
    void serve_requests(Entry connection);
    // With lock_ held: closes unproven connections past the budget that had their chance.
    void evict_past_budget(Clock::time_point now);
    bool make_room_for_newcomer();                                  // with lock_ held
    bool evict_oldest_unproven(const Connection* spare = nullptr);  // with lock_ held
    bool free_threads(const Connection* spare);                     // with lock_ held
    bool evict_longest_idle_proven();                               // with lock_ held
    void evict(Connection& connection);
    void request_begun(Entry connection);
    void request_answered(Entry connection);
    bool vouch(Entry connection);
    void forget(Entry connection);

    static thread_local GuardedHttpServer* current_server_;
    static thread_local Entry current_entry_;

    const Limits limits_;
    std::string kept_cookie_;  // empty: Cookie lines are held to a header line's size
    CookieRefusal cookie_refusal_;
    std::mutex lock_;
    std::condition_variable connection_ended_;
    std::list<Connection> open_;  // in the order they arrived
    size_t unproven_ = 0, proven_ = 0, ending_ = 0;
    // The limit on address space last seen, and how many connection threads it leaves room for.
    rlim_t address_space_ = RLIM_INFINITY;
    size_t thread_room_ = SIZE_MAX;
    std::atomic<bool> halted_{false};
};

}  // namespace velmora
