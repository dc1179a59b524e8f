/*
 * Walks the process's open descriptors in /proc/self/fd, picks the socket whose local and remote
 * ports match the request and shuts it down in both directions. Returns false when the directory
 * cannot be opened or no socket matches.
 */
#include "connection_drop.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace devcloud {
namespace {

bool endpoint_is(const sockaddr_storage& a, int port) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port) == port;
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port) == port;
    return false;
}

}  // namespace

bool drop_connection(const httplib::Request& req) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return false;
    bool done = false;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the standard streams.
        if (*end != '\0' || fd <= 2) continue;
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        // Plain files, pipes and listening sockets fail one of these calls, which leaves connected
        // sockets.
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &pl) != 0)
            continue;
        if (endpoint_is(local, req.local_port) && endpoint_is(peer, req.remote_port)) {
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
            done = true;
            break;
        }
    }
    ::closedir(dir);
    return done;
}

}  // namespace devcloud
