#include "core/guarded_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

// One connection's socket for every request it carries. Reads are buffered (the library reads
// request lines a byte at a time), and bytes a client sent ahead for its next request stay in
// the buffer instead of being lost between requests.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int fd, int read_timeout_ms, int write_timeout_ms)
        : fd_(fd), read_timeout_ms_(read_timeout_ms), write_timeout_ms_(write_timeout_ms) {}

    bool has_buffered() const { return begin_ < end_; }
    bool wait_for_request(int timeout_ms) const { return has_buffered() || wait_for(fd_, POLLIN, timeout_ms); }

    bool is_readable() const override { return wait_for_request(read_timeout_ms_); }
    // Asked by streamed answers between their pieces: a client that hung up (or a server that
    // is stopping, which shuts the reading side) ends the stream.
    bool is_writable() const override {
        pollfd p{fd_, POLLOUT | POLLRDHUP, 0};
        return ::poll(&p, 1, write_timeout_ms_) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0 &&
               (p.revents & POLLOUT) != 0;
    }
    ssize_t read(char* ptr, size_t size) override {
        if (!has_buffered()) {
            if (!is_readable()) return -1;
            if (size >= sizeof buffer_) return receive(ptr, size);
            const ssize_t n = receive(buffer_, sizeof buffer_);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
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

private:
    ssize_t receive(char* into, size_t size) const {
        ssize_t n;
        do n = ::recv(fd_, into, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    const int fd_, read_timeout_ms_, write_timeout_ms_;
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
};

}  // namespace

thread_local GuardedHttpServer* GuardedHttpServer::current_server_ = nullptr;
thread_local GuardedHttpServer::Entry GuardedHttpServer::current_entry_;

GuardedHttpServer::GuardedHttpServer(Limits limits) : limits_(limits) {}

GuardedHttpServer::~GuardedHttpServer() { halt(); }

bool GuardedHttpServer::serve() {
    // The library listens with a backlog of 5: a burst of connections would see their handshakes
    // dropped and retried a second or more later while this loop starts their threads.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
    while (!halted_) {
        const int listener = svr_sock_;
        if (listener == INVALID_SOCKET) break;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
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
    all_closed_.wait(guard, [this] { return open_.empty(); });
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
    Entry entry;
    {
        std::lock_guard guard(lock_);
        if (unproven_ >= limits_.unproven) evict_oldest_unproven();
        entry = open_.insert(open_.end(), Connection{fd});
        ++unproven_;
    }
    // Small answers must not wait for delayed acknowledgements.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::thread([this, entry] { serve_connection(entry); }).detach();
}

void GuardedHttpServer::serve_connection(Entry connection) {
    current_server_ = this;
    current_entry_ = connection;
    ConnectionStream stream(connection->fd, milliseconds(read_timeout_sec_, read_timeout_usec_),
                            milliseconds(write_timeout_sec_, write_timeout_usec_));
    // The library's own range handling answers "bytes=-0" with an empty part and refuses an end
    // past the file; handlers that serve files read the Range header themselves.
    const auto own_ranges = [](httplib::Request& req) { req.ranges.clear(); };
    while (!halted_ && stream.wait_for_request(static_cast<int>(keep_alive_timeout_sec_ * 1000))) {
        bool closed = false;
        if (!process_request(stream, false, closed, own_ranges) || closed) break;
    }
    current_server_ = nullptr;
    forget(connection);
}

void GuardedHttpServer::evict_oldest_unproven() {
    for (auto& c : open_)
        if (!c.proven && !c.evicted) {
            ::shutdown(c.fd, SHUT_RDWR);
            c.evicted = true;
            --unproven_;
            return;
        }
}

bool GuardedHttpServer::vouch_for_current_connection() {
    return current_server_ && current_server_->vouch(current_entry_);
}

bool GuardedHttpServer::vouch(Entry connection) {
    std::lock_guard guard(lock_);
    if (connection->proven) return true;
    if (connection->evicted || proven_ >= limits_.proven) return false;
    connection->proven = true;
    --unproven_;
    ++proven_;
    return true;
}

void GuardedHttpServer::forget(Entry connection) {
    const int fd = connection->fd;
    {
        std::lock_guard guard(lock_);
        if (connection->proven) --proven_;
        else if (!connection->evicted) --unproven_;
        open_.erase(connection);
        // Notified under the lock: the server may be destroyed as soon as serve() returns.
        if (open_.empty()) all_closed_.notify_all();
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace velmora
