#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

namespace velmora {

// JSON from outside (command arguments, request bodies, service replies) nests at most this
// deep. Copying or printing a value recurses once per level, so deeper input is refused
// before it is parsed rather than left to overflow the stack later.
inline constexpr int kMaxJsonDepth = 128;

// Whether the text's arrays and objects nest deeper than `limit`. Strings are skipped;
// text that is not JSON at all is left for the parser to refuse.
inline bool json_too_deep(std::string_view text, int limit = kMaxJsonDepth) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Parses outside JSON; a discarded value when the text is not JSON or nests too deep.
inline nlohmann::json parse_json_bounded(std::string_view text) {
    if (json_too_deep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace velmora
