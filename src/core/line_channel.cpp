/*
 * Splits the bytes read from a descriptor into lines, carrying an unfinished line over to the next
 * read(), and sends single lines.
 */
#include "core/line_channel.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr size_t kMaxLine = 64 * 1024;
}

std::optional<std::vector<std::string>> LineChannel::read() {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) < 0 && errno == EINTR) {}
    if (n <= 0) return std::nullopt;
    std::vector<std::string> lines;
    for (const char c : std::string_view(buffer, static_cast<size_t>(n))) {
        if (c == '\n') {
            if (!dropping_) lines.push_back(std::move(partial_));
            partial_.clear();
            dropping_ = false;
        } else if (!dropping_ && partial_.size() < kMaxLine) {
            partial_.push_back(c);
        } else {
            // Byte 65537 of a line discards all of it, and the rest is skipped until its newline.
            partial_.clear();
            dropping_ = true;
        }
    }
    return lines;
}

bool LineChannel::send(const std::string& line) const {
    const std::string whole = line + "\n";
    ssize_t n = 0;
    // A full socket buffer makes the call fail instead of block, and a closed peer raises no
    // SIGPIPE.
    while ((n = ::send(fd_, whole.data(), whole.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    return n == static_cast<ssize_t>(whole.size());
}

}  // namespace velmora
