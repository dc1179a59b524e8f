#pragma once
// How long a tool call follows its generation job (each a command-line option).
#include <chrono>

namespace mcp {

struct JobBounds {
    // From the post on; a job still running then is left to get_job.
    std::chrono::milliseconds time_limit{std::chrono::minutes(10)};
    // How long the job's polls may meet nothing but refusals not in the service's own words
    // (something in front of it answering in its place) before the call ends, keeping the job.
    std::chrono::milliseconds foreign_answer_limit{std::chrono::minutes(10)};
};

}  // namespace mcp
