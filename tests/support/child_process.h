#pragma once
#include "support/test_limit.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora {

// A program run in the background by a test (no shell), with extra environment variables
// ("NAME=value", each replacing an inherited one of that name) and, when given, `input` on its
// standard input, whose standard output can be read line by line; killed and reaped on
// destruction.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                 const std::optional<std::string>& input = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the program printed, the first at the first call (waits up to `limit`);
    // empty on time-out.
    std::string first_line(std::chrono::seconds limit = kTestLimit);
    void kill(int signal);
    int wait();  // exit status as waitpid reports it
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    bool reaped_ = false;
};

}  // namespace velmora
