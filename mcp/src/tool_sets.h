#pragma once
// The tools this server offers, by area.
#include "service_config.h"
#include "tool.h"

#include <vector>

namespace mcp {

// generate_image, generate_video, get_job
std::vector<Tool> generation_tools(const ServiceConfig& config);

// synthesize_speech, list_voices
std::vector<Tool> speech_tools(const ServiceConfig& config);

}  // namespace mcp
