/*
 * Builds the text of a model request and sends it, where `fill` completes a prompt template and
 * `ask` passes the system and user messages on.
 */
#include "commands/ai_text/writer.h"

#include "services/llm.h"

namespace velmora::ai_text {
std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < tmpl.size();) {
        // Marks beyond the last value stay as literal "{}", and surplus values are dropped.
        if (next != values.end() && tmpl.compare(i, 2, "{}") == 0) {
            out += *next++;
            i += 2;
        } else {
            out += tmpl[i++];
        }
    }
    return out;
}

std::string ask(db::Pool& pool, std::string_view system, std::string user, bool json_mode, int64_t max_tokens) {
    return llm::complete(pool, {{"system", std::string(system)}, {"user", std::move(user)}}, json_mode, max_tokens);
}
}  // namespace velmora::ai_text
