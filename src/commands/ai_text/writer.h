#pragma once
#include "db/pool.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::ai_text {
// The system prompt of every writing request (the reviews send their own).
inline constexpr std::string_view kWriterSystem =
    "你是资深短剧策划与编剧, 熟悉竖屏短剧的节奏(强钩子、快反转)。严格按用户要求的格式输出, 不要输出任何额外说明。";

// Stands in for an absent value in a prompt.
inline constexpr std::string_view kDash = "-";

// The value as a prompt shows it: the text itself (an empty one too), or the fallback when absent.
inline std::string_view shown(const std::optional<std::string>& v, std::string_view fallback = kDash) {
    return v ? std::string_view(*v) : fallback;
}

// Writes the values, in order, over the "{}" marks of a prompt template. Only the template is
// scanned, so a value that itself holds "{}" goes in unchanged.
std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> values);

// One request to the language model: the system prompt, then the user prompt.
std::string ask(db::Pool& pool, std::string_view system, std::string user, bool json_mode, int64_t max_tokens);
}  // namespace velmora::ai_text
