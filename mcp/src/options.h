#pragma once
// The command line: "--http --port N" as the workbench starts the server (in any order), and an
// optional bound on how long a tool call waits for a generation job.
#include <chrono>
#include <string>

namespace mcp {

struct Options {
    int port = 52333;
    std::chrono::milliseconds job_time_limit = std::chrono::minutes(10);
    bool help = false;
    bool version = false;
};

// Throws std::invalid_argument with a message for the user.
Options parse_options(int argc, char** argv);

std::string usage_text();

}  // namespace mcp
