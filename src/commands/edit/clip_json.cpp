/*
 * Reads JSON members leniently, giving a fallback instead of an exception when text or types do
 * not fit.
 */
#include "commands/edit/clip_json.h"

namespace velmora::edit {
Json clip_object(const std::string& text) {
    // With exceptions off, malformed text parses to a discarded value, which is no object.
    Json v = Json::parse(text, nullptr, false);
    return v.is_object() ? v : Json::object();
}

double number_member(const Json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string text_member(const Json& object, const char* key, const std::string& fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}
}  // namespace velmora::edit
