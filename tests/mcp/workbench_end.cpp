/*
 * Makes a Unix stream socket pair, wraps one end in a line channel and keeps the other as a raw
 * descriptor for the server that is started with it. Lines that arrive together are queued and
 * handed out one per call.
 */
#include "workbench_end.h"

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::mcp_test {

WorkbenchEnd::WorkbenchEnd() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
    channel_ = std::make_unique<LineChannel>(fds[0]);
    server_fd_ = fds[1];
}

WorkbenchEnd::~WorkbenchEnd() {
    server_started();
    ::close(channel_->fd());
}

void WorkbenchEnd::server_started() {
    // While this copy stays open, the channel sees no end of file when the server exits. The -1
    // makes a repeated call do nothing, which the destructor relies on.
    if (server_fd_ >= 0) ::close(server_fd_);
    server_fd_ = -1;
}

std::string WorkbenchEnd::next_request(std::chrono::milliseconds wait) {
    while (pending_.empty()) {
        pollfd ready{channel_->fd(), POLLIN, 0};
        // A timeout and a poll error both give "". The wait starts anew on each pass, so a read
        // that completes no line extends it.
        if (::poll(&ready, 1, static_cast<int>(wait.count())) != 1) return "";
        const auto lines = channel_->read();
        if (!lines) return "";
        pending_.insert(pending_.end(), lines->begin(), lines->end());
    }
    std::string line = pending_.front();
    pending_.erase(pending_.begin());
    return line;
}

WorkbenchChannelTest::~WorkbenchChannelTest() {
    client.reset();
    mcp.reset();
}

void WorkbenchChannelTest::start_with_workbench(std::vector<std::string> extra_args) {
    client.reset();
    mcp.reset();
    workbench = std::make_unique<WorkbenchEnd>();
    start_mcp(token, std::move(extra_args), workbench->server_end());
    workbench->server_started();
}

}  // namespace velmora::mcp_test
