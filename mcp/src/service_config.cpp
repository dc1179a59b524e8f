#include "service_config.h"

#include <cstdlib>

namespace mcp {
namespace {

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

ServiceConfig service_config_from_environment(const JobBounds& job_bounds) {
    ServiceConfig c;
    c.base_url = env_text("VELMORA_BASE_URL");
    // The workbench's private channel, when it gave one: a socket on standard input.
    const int channel = env_text("VELMORA_TOKEN_UPDATES") == "stdin" ? 0 : -1;
    c.sign_in = std::make_shared<SignIn>(env_text("VELMORA_TOKEN"), channel);
    c.workdir = env_text("VELMORA_WORKDIR");
    c.job_bounds = job_bounds;
    return c;
}

}  // namespace mcp
