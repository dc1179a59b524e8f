/*
 * Talks to a loopback server over bare sockets, so a test decides which bytes go out and when. A
 * connection owns its descriptor, and a move leaves -1 behind so that it is closed once.
 * SlowClients feeds its connections from a second thread, which shares the list with the
 * constructor under a lock.
 */
#include "support/raw_connection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace velmora {

RawConnection::RawConnection(int port) : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

RawConnection::RawConnection(RawConnection&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

RawConnection::~RawConnection() {
    if (fd >= 0) ::close(fd);
}

// Without MSG_NOSIGNAL, writing to a connection the server has closed could end the test with
// SIGPIPE.
void RawConnection::send(const std::string& text) const { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

std::string RawConnection::answer(size_t length) const {
    std::string got;
    char buffer[4096];
    // With the blank line found at 60 and a body of 5, it reads until 69 bytes are there; the
    // headers are returned too.
    while (got.find("\r\n\r\n") == std::string::npos || got.size() < got.find("\r\n\r\n") + 4 + length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return "";
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

bool RawConnection::closed_by_server() const {
    pollfd p{fd, POLLIN, 0};
    char byte;
    // The peek leaves waiting data in place: 1 means data, 0 the end of the stream. An answer not
    // yet read therefore hides a close that came after it.
    return ::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

long closed_by_server(const std::vector<RawConnection>& connections, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        const long closed = std::ranges::count_if(connections, &RawConnection::closed_by_server);
        if (closed > 0 || std::chrono::steady_clock::now() >= until) return closed;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SlowClients::SlowClients(int port, int count, const std::string& start) {
    held_.reserve(static_cast<size_t>(count));
    // Trickles while the rest connect too: the first must outlive the connecting of the last.
    trickle_ = std::thread([this] {
        while (!done_) {
            {
                std::lock_guard guard(lock_);
                for (const auto& c : held_) c.send("X-Slow: 1\r\n");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    for (int i = 0; i < count; ++i) {
        // Connecting and the opening bytes stay outside the lock, so the trickle to the others is
        // not held up.
        RawConnection connection(port);
        connection.send(start);
        std::lock_guard guard(lock_);
        held_.push_back(std::move(connection));
    }
}

SlowClients::~SlowClients() {
    // The thread uses held_ and lock_, so it must end before they go; its sleep can delay this by
    // half a second.
    done_ = true;
    trickle_.join();
}

}  // namespace velmora
