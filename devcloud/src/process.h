#pragma once
#include <string>
#include <vector>

namespace devcloud {

struct ProcessResult {
    int exit_code = -1;  // -1: could not start or did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a program found on PATH with an argument vector (no shell), stdin from /dev/null.
ProcessResult run_process(const std::vector<std::string>& argv);

}  // namespace devcloud
