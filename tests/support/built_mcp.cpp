/*
 * Helps tests start the built server: one function puts its directory on PATH, the other asks the
 * kernel for an unused loopback port.
 */
#include "support/built_mcp.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test_support {

void put_built_mcp_on_path() {
    // The built program's directory goes first, so it is found before an installed one of the same
    // name.
    const std::string dir = std::filesystem::path(VELMORA_MCP_BIN).parent_path().string();
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (dir + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which makes bind pick a free one; getsockname then reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace velmora::test_support
