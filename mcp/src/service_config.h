#pragma once
// What the workbench hands the server when it starts it: the cloud service's address, the
// account's sign-in and the working directory for results.
#include "job_bounds.h"
#include "sign_in.h"

#include <filesystem>
#include <memory>
#include <string>

namespace mcp {

struct ServiceConfig {
    std::string base_url;  // VELMORA_BASE_URL
    // VELMORA_TOKEN, renewed over standard input when VELMORA_TOKEN_UPDATES is "stdin": never
    // logged or echoed.
    std::shared_ptr<SignIn> sign_in;
    std::filesystem::path workdir;  // VELMORA_WORKDIR
    JobBounds job_bounds;
};

ServiceConfig service_config_from_environment(const JobBounds& job_bounds);

}  // namespace mcp
