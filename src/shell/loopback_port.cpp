/*
 * Tests a loopback port by binding a short-lived socket to it, and gives the HTTP server the same
 * socket option the test uses, so both judge a port alike.
 */
#include "shell/loopback_port.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {
// A port left in TIME_WAIT by an earlier run still counts as free.
void reuse_address(int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}
}  // namespace

bool loopback_port_free(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    // Must come before bind, which is where the option counts.
    reuse_address(sock);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(sock);
    return bound;
}

// Replaces the server's whole option callback, so it has to be set before the server binds.
void refuse_port_sharing(httplib::Server& server) { server.set_socket_options(reuse_address); }

}  // namespace velmora
