/*
 * Sends chat messages to the cloud completion endpoint and reads JSON out of model replies.
 * complete returns the text as it came, even in JSON mode, so a caller that wants a value passes
 * that text to parse_json.
 */
#include "services/llm.h"

#include "cloud/cloud_client.h"
#include "core/json_depth.h"
#include "core/text.h"
#include "services/settings.h"

namespace velmora::llm {
namespace {
void strip_leading(std::string_view& s, std::string_view fence) {
    while (s.starts_with(fence)) s.remove_prefix(fence.size());
}
}  // namespace

std::string complete(db::Pool& pool, const std::vector<Msg>& messages, bool json_mode, int64_t max_tokens) {
    const std::string base = settings::get_or(pool, "server_base_url", "");
    const std::string model = settings::get_or(pool, "model_llm", "");
    Json list = Json::array();
    for (const auto& m : messages) list.push_back({{"content", m.content}, {"role", m.role}});
    const CloudClient client(base);
    const Json reply = client.authed(
        "POST", "/v1/ai/llm/complete",
        Json{{"json_mode", json_mode}, {"max_tokens", max_tokens}, {"messages", std::move(list)}, {"model", model}});
    // value() throws on anything but an object, hence the test first. A missing "content" becomes
    // null and meets the same error as one that is not a string.
    const Json content = reply.is_object() ? reply.value("content", Json()) : Json();
    if (!content.is_string()) throw AppError("E_SERVER", "empty llm response");
    return content.get<std::string>();
}

Json parse_json(std::string_view reply) {
    // Kept in a named local because s is a view into it.
    const std::string trimmed = text::trim(reply);
    std::string_view s = trimmed;
    // The longer fence goes first: stripping "```" before it would leave "json" in front of the
    // value.
    strip_leading(s, "```json");
    strip_leading(s, "```");
    while (s.ends_with("```")) s.remove_suffix(3);
    Json value = parse_json_bounded(text::trim(s));
    if (value.is_discarded()) throw AppError("E_LLM_FORMAT", "llm returned invalid json");
    return value;
}
}  // namespace velmora::llm
