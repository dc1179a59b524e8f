#pragma once
#include "core/json.h"
#include "db/pool.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::llm {
// One chat message; every writing command sends a "system" and a "user" message.
struct Msg {
    std::string role;
    std::string content;
};

// Sends the messages to the cloud service's completion endpoint with the model of the
// "model_llm" setting and returns the reply text (the empty text included). Fails with
// the cloud client's errors, or "E_SERVER" "empty llm response" when the reply has no text.
std::string complete(db::Pool& pool, const std::vector<Msg>& messages, bool json_mode, int64_t max_tokens);

// Reads a reply asked for as JSON, tolerating a Markdown code fence around it
// ("```json" or "```" in front, "```" behind); anything else fails with "E_LLM_FORMAT".
Json parse_json(std::string_view reply);
}  // namespace velmora::llm
