#include "service_config.h"

#include <cstdlib>

namespace mcp {
namespace {

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

ServiceConfig service_config_from_environment(std::chrono::milliseconds job_time_limit) {
    ServiceConfig c;
    c.base_url = env_text("VELMORA_BASE_URL");
    c.token = env_text("VELMORA_TOKEN");
    c.workdir = env_text("VELMORA_WORKDIR");
    c.job_time_limit = job_time_limit;
    return c;
}

}  // namespace mcp
