#pragma once
// The command line: "--http --port N" as the workbench starts the server (in any order), and
// optional bounds on how long a tool call follows a generation job.
#include "job_bounds.h"

#include <string>

namespace mcp {

struct Options {
    int port = 52333;
    JobBounds job_bounds;
    bool help = false;
    bool version = false;
};

// Throws std::invalid_argument with a message for the user.
Options parse_options(int argc, char** argv);

std::string usage_text();

}  // namespace mcp
