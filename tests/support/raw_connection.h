#pragma once
// A plain TCP connection to a loopback server, closed when it goes: for requests written byte
// for byte, and for clients that connect and then say too little.
#include <string>

namespace velmora {

struct RawConnection {
    int fd = -1;
    explicit RawConnection(int port);
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&&) = delete;
    ~RawConnection();
    void send(const std::string& text) const;
    // Reads one whole answer whose body is `length` bytes long; "" when the server closed.
    std::string answer(size_t length) const;
};

}  // namespace velmora
