#include "core/guarded_http_server.h"

#include "core/chunked_body.h"
#include "core/request_head.h"
#include "core/request_head_cookies.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {
int milliseconds(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    int n;
    do n = ::poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & events) != 0;
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if ((peer ? ::getpeername : ::getsockname)(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    char text[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

// Whether the client has sent bytes that no one has read yet.
bool has_pending_input(int fd) {
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 && bytes > 0;
}

// Whether the client closed the connection, having sent nothing, before it was accepted: a
// flood's connections wait in the accept queue long after their clients dropped them.
bool abandoned(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 && !has_pending_input(fd);
}

// One connection's socket for every request it carries. The head of each request is read
// whole (and measured) before the library parses it; after that the library may read only
// what the request declared, so a refused request's body is never taken for the next request,
// and a chunked body's framing is followed as the library reads it. Bytes a client sent ahead
// for its next request stay in the buffer between requests.
class ConnectionStream : public httplib::Stream {
public:
    // `kept_cookie`: the one cookie read from Cookie lines (none: they are held to a line's size).
    ConnectionStream(int fd, int read_timeout_ms, int write_timeout_ms, const std::string& kept_cookie)
        : fd_(fd), read_timeout_ms_(read_timeout_ms), write_timeout_ms_(write_timeout_ms) {
        if (!kept_cookie.empty()) cookies_.emplace(kept_cookie);
    }

    bool has_buffered() const { return begin_ < buffer_.size(); }
    bool wait_for_request(int timeout_ms) const { return has_buffered() || wait_for(fd_, POLLIN, timeout_ms); }

    // Reads until the next request's head is complete or refused. Incomplete: the client went
    // away or stalled.
    request_head::Scan read_head() {
        buffer_.erase(0, begin_);
        begin_ = 0;
        if (cookies_) cookies_->restart();
        while (true) {
            if (cookies_ && !cookies_->sieve(buffer_)) return {.verdict = request_head::Verdict::CookiesTooLarge};
            const auto scan = request_head::scan(buffer_);
            if (scan.verdict != request_head::Verdict::Incomplete || fill() <= 0) return scan;
        }
    }
    // The library may read the request's head and then this many bytes of its body.
    void begin_request(const request_head::Scan& head, uint64_t body) {
        head_left_ = head.size;
        allowed_ = head.size + body;
        chunked_.reset();
        if (head.transfer_coded) chunked_.emplace();
    }
    bool request_read_whole() const { return allowed_ == 0; }
    // The request line of a head read_head() refused; empty when it had not ended.
    std::string_view request_line() const {
        const size_t end = buffer_.find('\n');
        return end == std::string::npos ? std::string_view() : std::string_view(buffer_).substr(0, end);
    }

    bool is_readable() const override { return wait_for_request(read_timeout_ms_); }
    // Asked by streamed answers between their pieces: a client that hung up (or a server that
    // is stopping, which shuts the reading side) ends the stream.
    bool is_writable() const override {
        pollfd p{fd_, POLLOUT | POLLRDHUP, 0};
        return ::poll(&p, 1, write_timeout_ms_) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0 &&
               (p.revents & POLLOUT) != 0;
    }
    // The library reads lines a byte at a time: small reads are served from the buffer, filled
    // a chunk at a time, large ones straight from the socket.
    ssize_t read(char* ptr, size_t size) override {
        size = static_cast<size_t>(std::min<uint64_t>(size, allowed_));
        if (size == 0) return 0;
        ssize_t n;
        if (!has_buffered() && size >= kChunk) {
            if (!is_readable()) return -1;
            n = receive(ptr, size);
            if (n <= 0) return n;
        } else {
            if (!has_buffered() && (n = fill()) <= 0) return n;
            n = static_cast<ssize_t>(std::min(size, buffer_.size() - begin_));
            std::memcpy(ptr, buffer_.data() + begin_, static_cast<size_t>(n));
            begin_ += static_cast<size_t>(n);
        }
        allowed_ -= static_cast<uint64_t>(n);
        const auto head = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n), head_left_));
        head_left_ -= head;
        if (chunked_ && chunked_->take(std::string_view(ptr + head, static_cast<size_t>(n) - head)) ==
                            ChunkedBody::Verdict::Refused)
            return -1;  // the library answers 400
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!wait_for(fd_, POLLOUT, write_timeout_ms_)) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

    // Ends the connection so the client still reads the answer it was sent: the answer goes
    // out first, and what the client is still sending is read and dropped for a moment, since
    // closing with unread input would reset the connection under the answer.
    void close_after_answer() {
        ::shutdown(fd_, SHUT_WR);
        const auto until = std::chrono::steady_clock::now() + kLinger;
        char sink[kChunk];
        while (true) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !wait_for(fd_, POLLIN, static_cast<int>(left.count())) ||
                receive(sink, sizeof sink) <= 0)
                return;
        }
    }

private:
    static constexpr size_t kChunk = 4096;
    static constexpr auto kLinger = std::chrono::seconds(1);

    ssize_t receive(char* into, size_t size) const {
        ssize_t n;
        do n = ::recv(fd_, into, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    // Appends what the client sent next: the bytes got, 0 when it went away, -1 when it stalled.
    ssize_t fill() {
        if (!is_readable()) return -1;
        buffer_.erase(0, begin_);
        begin_ = 0;
        char chunk[kChunk];
        const ssize_t n = receive(chunk, sizeof chunk);
        if (n > 0) buffer_.append(chunk, static_cast<size_t>(n));
        return n;
    }

    const int fd_, read_timeout_ms_, write_timeout_ms_;
    std::string buffer_;  // at most a head and one more chunk
    size_t begin_ = 0;
    uint64_t allowed_ = 0, head_left_ = 0;
    std::optional<ChunkedBody> chunked_;
    std::optional<request_head::CookieSieve> cookies_;
};

// The answer to a request refused before the library parsed it; `said` is its body, if any.
void refuse_unparsed(ConnectionStream& stream, request_head::Verdict verdict, bool body_too_large,
                     const GuardedHttpServer::Refusal& said) {
    using request_head::Verdict;
    const char* status = body_too_large                           ? "413 Payload Too Large"
                         : verdict == Verdict::RequestLineTooLong ? "414 URI Too Long"
                         : verdict == Verdict::HeadersTooLarge || verdict == Verdict::CookiesTooLarge
                             ? "431 Request Header Fields Too Large"
                             : "400 Bad Request";
    std::string answer = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n";
    if (!said.body.empty())
        answer += "Content-Type: " + said.content_type +
                  "\r\nContent-Security-Policy: default-src 'none'\r\nX-Content-Type-Options: nosniff\r\n";
    answer += "Content-Length: " + std::to_string(said.body.size()) + "\r\n\r\n" + said.body;
    for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    stream.close_after_answer();
}

// Past the budget, an unproven connection whose request is still arriving goes once it had
// this long to send it.
constexpr auto kFairChance = std::chrono::seconds(1);
// A connection that may still be pushed out: not vouched for, nor being closed already.
constexpr auto unproven = [](const auto& connection) { return !connection.proven && !connection.evicted; };
// Finished a request without being vouched for, and is not inside its next one: a page's
// connection loading the page's files would otherwise be cut off in the middle of an answer.
constexpr auto done_with_requests = [](const auto& connection) { return connection.spent && !connection.busy; };
// Past this many unproven connections a newcomer takes the place of one (each holds a thread).
constexpr size_t kCeilingPerBudget = 8;
// A connection's thread reads heads and runs quick commands; the default stack (often 8 MiB of
// address space each) would run a limited address space out long before the ceilings.
constexpr size_t kStackBytes = size_t{1} << 20;
// How long a newcomer waits for the threads of connections that made room for it to end.
constexpr auto kRoomForThread = std::chrono::milliseconds(500);
constexpr auto kRoomPause = std::chrono::milliseconds(20);
// Unproven connections that end at once to free threads, so the next newcomers find room too.
constexpr size_t kThreadsFreedAtOnce = 8;

// Bytes of address space the process has mapped.
uint64_t mapped_bytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? std::strtoull(text, nullptr, 10) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// What a handler that threw answers: nothing it had set up stays.
void answer_failure(httplib::Response& res) {
    res = httplib::Response();
    res.status = 500;
}

httplib::Server::Handler answering_failures(httplib::Server::Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        GuardedHttpServer::request_taken();
        try {
            handler(req, res);
        } catch (const std::exception&) { answer_failure(res); }
    };
}

}  // namespace

thread_local GuardedHttpServer* GuardedHttpServer::current_server_ = nullptr;
thread_local GuardedHttpServer::Entry GuardedHttpServer::current_entry_;

GuardedHttpServer::GuardedHttpServer(Limits limits) : limits_(limits) {}

GuardedHttpServer::~GuardedHttpServer() { halt(); }

GuardedHttpServer& GuardedHttpServer::Get(const std::string& pattern, Handler handler) {
    httplib::Server::Get(pattern, answering_failures(std::move(handler)));
    return *this;
}

GuardedHttpServer& GuardedHttpServer::Post(const std::string& pattern, Handler handler) {
    httplib::Server::Post(pattern, answering_failures(std::move(handler)));
    return *this;
}

GuardedHttpServer& GuardedHttpServer::Delete(const std::string& pattern, Handler handler) {
    httplib::Server::Delete(pattern, answering_failures(std::move(handler)));
    return *this;
}

GuardedHttpServer& GuardedHttpServer::set_pre_routing_handler(HandlerWithResponse handler) {
    httplib::Server::set_pre_routing_handler(
        [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            try {
                return handler(req, res);
            } catch (const std::exception&) {
                answer_failure(res);
                return HandlerResponse::Handled;
            }
        });
    return *this;
}

void GuardedHttpServer::keep_only_cookie(std::string name, CookieRefusal refusal) {
    kept_cookie_ = std::move(name);
    cookie_refusal_ = std::move(refusal);
}

bool GuardedHttpServer::serve() {
    // The library listens with a backlog of 5: a burst of connections would see their handshakes
    // dropped and retried a second or more later while this loop starts their threads.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
    while (!halted_) {
        const int listener = svr_sock_;
        if (listener == INVALID_SOCKET) break;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            try {
                admit(fd);
            } catch (const std::bad_alloc&) {
                ::close(fd);  // out of memory before it had a place: refused, the server goes on
            }
            continue;
        }
        if (errno == EMFILE || errno == ENFILE) {
            // Out of descriptors: the oldest unproven connection makes room for the waiting one.
            std::lock_guard guard(lock_);
            evict_oldest_unproven();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (errno != EINTR && errno != ECONNABORTED) {
            break;
        }
    }
    std::unique_lock guard(lock_);
    connection_ended_.wait(guard, [this] { return open_.empty(); });
    return true;
}

void GuardedHttpServer::halt() {
    halted_ = true;
    const int listener = svr_sock_.exchange(INVALID_SOCKET);
    if (listener != INVALID_SOCKET) {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
    }
    // Waiting connections wake to an end of input; answers being written still go out.
    std::lock_guard guard(lock_);
    for (const auto& c : open_) ::shutdown(c.fd, SHUT_RD);
}

void GuardedHttpServer::admit(int fd) {
    if (abandoned(fd)) {
        ::close(fd);  // takes no thread, and pushes no one out
        return;
    }
    Entry entry;
    {
        std::lock_guard guard(lock_);
        const auto now = Clock::now();
        if (unproven_ >= limits_.unproven * kCeilingPerBudget && !make_room_for_newcomer()) {
            ::close(fd);
            return;
        }
        entry = open_.insert(open_.end(), Connection{fd, now, now});
        ++unproven_;
        evict_past_budget(now);
    }
    // Small answers must not wait for delayed acknowledgements.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const auto until = Clock::now() + kRoomForThread;
    while (!thread_to_spare() || !start_thread(entry)) {
        // No thread to spare (a limit on processes or address space): connections that have
        // not shown they belong make room, as at the ceiling, or the newcomer is refused.
        std::unique_lock guard(lock_);
        if (halted_ || Clock::now() >= until || (ending_ == 0 && !free_threads(&*entry))) {
            guard.unlock();
            forget(entry);
            return;
        }
        connection_ended_.wait_for(guard, kRoomPause);
    }
}

bool GuardedHttpServer::thread_to_spare() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return true;
    std::lock_guard guard(lock_);
    if (limit.rlim_cur != address_space_) {
        address_space_ = limit.rlim_cur;
        const uint64_t mapped = mapped_bytes();
        thread_room_ = address_space_ == RLIM_INFINITY ? SIZE_MAX
                       : address_space_ > mapped       ? (address_space_ - mapped) / 2 / kStackBytes
                                                       : 0;
    }
    return open_.size() <= thread_room_;
}

bool GuardedHttpServer::start_thread(Entry connection) {
    struct Start {
        GuardedHttpServer* server;
        Entry connection;
    };
    auto* start = new (std::nothrow) Start{this, connection};
    if (start == nullptr) return false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = ::pthread_create(
        &thread, &attributes,
        [](void* started) -> void* {
            const std::unique_ptr<Start> s(static_cast<Start*>(started));
            s->server->serve_connection(s->connection);
            return nullptr;
        },
        start);
    pthread_attr_destroy(&attributes);
    if (failed != 0) delete start;
    return failed == 0;
}

void GuardedHttpServer::serve_connection(Entry connection) {
    current_server_ = this;
    current_entry_ = connection;
    try {
        serve_requests(connection);
    } catch (const std::exception&) {
        // Out of memory outside a handler: this connection ends, the server goes on.
    }
    current_server_ = nullptr;
    forget(connection);
}

void GuardedHttpServer::serve_requests(Entry connection) {
    ConnectionStream stream(connection->fd, milliseconds(read_timeout_sec_, read_timeout_usec_),
                            milliseconds(write_timeout_sec_, write_timeout_usec_), kept_cookie_);
    // The library's own range handling answers "bytes=-0" with an empty part and refuses an end
    // past the file; handlers that serve files read the Range header themselves.
    const auto own_ranges = [](httplib::Request& req) { req.ranges.clear(); };
    while (!halted_ && stream.wait_for_request(static_cast<int>(keep_alive_timeout_sec_ * 1000))) {
        request_begun(connection);
        const auto head = stream.read_head();
        if (head.verdict == request_head::Verdict::Incomplete) break;  // gone, or stalled
        const bool too_large = head.content_length > payload_max_length_;
        if (head.verdict != request_head::Verdict::Complete || too_large) {
            request_answered(connection);
            refuse_unparsed(stream, head.verdict, too_large,
                            head.verdict == request_head::Verdict::CookiesTooLarge && cookie_refusal_
                                ? cookie_refusal_(stream.request_line())
                                : Refusal{});
            break;
        }
        // A transfer-coded body may take the payload limit, its framing included.
        const uint64_t body =
            head.transfer_coded ? std::min<uint64_t>(payload_max_length_, uint64_t{1} << 62) : head.content_length;
        stream.begin_request(head, body);
        bool closed = false;
        const bool answered = process_request(stream, false, closed, own_ranges);
        request_answered(connection);
        if (!answered || closed) break;
        // A body left unread (a refused request) or framed by a coding ends the connection.
        if (head.transfer_coded || !stream.request_read_whole()) {
            stream.close_after_answer();
            break;
        }
    }
}

void GuardedHttpServer::evict_past_budget(Clock::time_point now) {
    while (unproven_ > limits_.unproven) {
        auto victim = std::find_if(open_.begin(), open_.end(),
                                   [&](const Connection& c) { return unproven(c) && done_with_requests(c); });
        if (victim == open_.end())
            victim = std::find_if(open_.begin(), open_.end(), [&](const Connection& c) {
                return unproven(c) && c.arriving && now - c.begun >= kFairChance;
            });
        if (victim == open_.end()) return;
        evict(*victim);
    }
}

// At the ceiling, in turn: a connection done with its requests, one inside a request, one whose
// bytes no thread has read yet (on a starved machine a flood's newest heads wait there before they
// show as arriving), one idle (a browser's connection opened ahead of its request), then any.
bool GuardedHttpServer::make_room_for_newcomer() {
    const std::function<bool(const Connection&)> in_turn[] = {
        done_with_requests,
        [](const Connection& c) { return c.arriving; },
        [](const Connection& c) { return !c.busy && has_pending_input(c.fd); },
        [](const Connection& c) { return !c.busy; },
        [](const Connection&) { return true; },
    };
    for (const auto& chosen : in_turn) {
        const auto victim =
            std::find_if(open_.begin(), open_.end(), [&](const Connection& c) { return unproven(c) && chosen(c); });
        if (victim != open_.end()) {
            evict(*victim);
            return true;
        }
    }
    return false;
}

bool GuardedHttpServer::evict_oldest_unproven(const Connection* spare) {
    for (auto& c : open_)
        if (unproven(c) && &c != spare) {
            evict(c);
            return true;
        }
    return false;
}

bool GuardedHttpServer::free_threads(const Connection* spare) {
    bool freed = false;
    for (size_t i = 0; i < kThreadsFreedAtOnce && evict_oldest_unproven(spare); ++i) freed = true;
    return freed;
}

// A connection whose request has been arriving past a fair chance does no work and goes first,
// the slowest first; else the one idle the longest.
bool GuardedHttpServer::evict_longest_idle_proven() {
    const auto now = Clock::now();
    Connection* trickling = nullptr;
    Connection* idle = nullptr;
    for (auto& c : open_) {
        if (!c.proven || c.evicted) continue;
        if (c.arriving && now - c.begun >= kFairChance) {
            if (!trickling || c.begun < trickling->begun) trickling = &c;
        } else if (!c.busy && (!idle || c.last_used < idle->last_used) && !has_pending_input(c.fd)) {
            idle = &c;
        }
    }
    Connection* victim = trickling ? trickling : idle;
    if (victim == nullptr) return false;
    evict(*victim);
    return true;
}

void GuardedHttpServer::evict(Connection& connection) {
    ::shutdown(connection.fd, SHUT_RDWR);
    connection.evicted = true;
    ++ending_;
    --(connection.proven ? proven_ : unproven_);
}

void GuardedHttpServer::request_begun(Entry connection) {
    std::lock_guard guard(lock_);
    connection->busy = connection->arriving = true;
    connection->begun = Clock::now();
}

void GuardedHttpServer::request_taken() {
    if (current_server_ == nullptr) return;
    std::lock_guard guard(current_server_->lock_);
    current_entry_->arriving = false;
}

void GuardedHttpServer::request_answered(Entry connection) {
    std::lock_guard guard(lock_);
    const auto now = Clock::now();
    connection->busy = connection->arriving = false;
    connection->last_used = now;
    if (connection->proven || connection->spent) return;
    connection->spent = true;
    evict_past_budget(now);
}

bool GuardedHttpServer::vouch_for_current_connection() {
    return current_server_ && current_server_->vouch(current_entry_);
}

bool GuardedHttpServer::vouch(Entry connection) {
    std::lock_guard guard(lock_);
    if (connection->proven) return true;
    if (connection->evicted) return false;
    if (proven_ >= limits_.proven && !evict_longest_idle_proven()) return false;
    connection->proven = true;
    --unproven_;
    ++proven_;
    return true;
}

void GuardedHttpServer::forget(Entry connection) {
    const int fd = connection->fd;
    {
        std::lock_guard guard(lock_);
        --(connection->evicted ? ending_ : connection->proven ? proven_ : unproven_);
        open_.erase(connection);
        // Notified under the lock: the server may be destroyed as soon as serve() returns.
        connection_ended_.notify_all();
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace velmora
