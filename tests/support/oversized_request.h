#pragma once
// What a hostile local client sends a loopback server: a request that runs on without end (a
// request line with no newline, one header line, a body), while the server's peak memory is
// watched. The server must answer early and stay small, however much is sent.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora {

constexpr size_t kFloodBytes = size_t{300} << 20;

struct OversizedAnswer {
    std::string line;  // the first line of what the server answered ("" if none)
    double seconds;    // from the first byte sent until that line came
};

// Sends `start` and then filler ('a's) up to `bytes` (or until the server stops taking it) on
// one connection, reading meanwhile.
OversizedAnswer send_oversized(int port, const std::string& start, size_t bytes = kFloodBytes);

// A process's peak resident memory from now on (the high-water mark is reset when made).
class PeakMemory {
public:
    explicit PeakMemory(pid_t pid);
    // By how many bytes the peak went past the resident size at the start.
    long long growth() const;

private:
    pid_t pid_;
    long long start_;
};

struct OversizedCase {
    const char* name;
    std::string start;   // what is sent before the filler
    const char* answer;  // the status line the server must answer with
};

// For each case: the server at `port` (process `pid`) answers as told while the rest is still
// being sent, its peak memory grows by less than 32 MiB, and `still_answers` (checks of its
// own) passes afterwards.
void expect_cut_off(int port, pid_t pid, const std::vector<OversizedCase>& cases,
                    const std::function<void()>& still_answers);

}  // namespace velmora
