/*
 * Sends an endless-looking request from one thread while the calling thread reads the answer, and
 * measures the server's memory through /proc. expect_cut_off() joins the two: for each case it
 * takes a memory baseline, sends the flood, then compares the status line and the growth.
 */
#include "support/oversized_request.h"

#include "support/raw_connection.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

namespace velmora {

namespace {
// A "VmRSS:"/"VmHWM:" line of /proc/<pid>/status, in bytes.
long long status_bytes(pid_t pid, const std::string& field) {
    // The kernel gives these values in kB, so "VmRSS: 2048 kB" becomes 2097152 bytes.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stoll(line.substr(field.size())) * 1024;
    return -1;
}
}  // namespace

OversizedAnswer send_oversized(int port, const std::string& start, size_t bytes) {
    RawConnection connection(port);
    // A server that never answers is reported as such, not waited for.
    const timeval limit{20, 0};
    ::setsockopt(connection.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const auto began = std::chrono::steady_clock::now();
    connection.send(start);
    // Sending on a separate thread lets an early answer be read while the filler is still going
    // out.
    std::thread sender([fd = connection.fd, bytes] {
        const std::string filler(size_t{1} << 20, 'a');
        // Sends up to 1 MiB at a time, with min() trimming the last piece. MSG_NOSIGNAL turns a
        // closed connection into an error return instead of SIGPIPE.
        for (size_t sent = 0; sent < bytes; sent += filler.size())
            if (::send(fd, filler.data(), std::min(filler.size(), bytes - sent), MSG_NOSIGNAL) <= 0) return;
    });
    std::string answer;
    char buffer[4096];
    while (answer.find("\r\n") == std::string::npos) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - began;
    // The server has answered (or gone): the sender stops once the connection ends.
    ::shutdown(connection.fd, SHUT_RD);
    sender.join();
    return {answer.substr(0, answer.find("\r\n")), waited.count()};
}

PeakMemory::PeakMemory(pid_t pid) : pid_(pid) {
    // Writing 5 resets the kernel's high-water mark to the current resident size, so earlier peaks
    // do not count.
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    start_ = status_bytes(pid, "VmRSS:");
}

long long PeakMemory::growth() const { return status_bytes(pid_, "VmHWM:") - start_; }

void expect_cut_off(int port, pid_t pid, const std::vector<OversizedCase>& cases,
                    const std::function<void()>& still_answers) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so one case's peak is not charged to the next.
        const PeakMemory memory(pid);
        EXPECT_EQ(send_oversized(port, c.start).line, c.answer);
        EXPECT_LT(memory.growth(), 32ll << 20);
        still_answers();
    }
}

}  // namespace velmora
