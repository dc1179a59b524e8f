#pragma once
// One end of a private socket between this program and the MCP server it started, carrying
// short text lines ("\n" ends each). The workbench and the server both speak through it.
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class LineChannel {
public:
    explicit LineChannel(int fd) : fd_(fd) {}

    int fd() const { return fd_; }
    // One read of the socket (blocking until something arrives): the lines it completed, in
    // order; none at the end of the stream or on an error. A line longer than 64 KiB is dropped.
    std::optional<std::vector<std::string>> read();
    // Sends one whole line without waiting; false when it could not go whole (the peer is gone
    // or does not read), after which the stream's lines can no longer be told apart.
    bool send(const std::string& line) const;

private:
    int fd_;
    std::string partial_;
    bool dropping_ = false;  // inside a line that is too long, until its end
};

}  // namespace velmora
