#pragma once
// What the workbench hands the server when it starts it: the cloud service's address, the
// account's access token and the working directory for results.
#include <chrono>
#include <filesystem>
#include <string>

namespace mcp {

struct ServiceConfig {
    std::string base_url;           // VELMORA_BASE_URL
    std::string token;              // VELMORA_TOKEN: never logged or echoed
    std::filesystem::path workdir;  // VELMORA_WORKDIR
    std::chrono::milliseconds job_time_limit{};
};

ServiceConfig service_config_from_environment(std::chrono::milliseconds job_time_limit);

}  // namespace mcp
