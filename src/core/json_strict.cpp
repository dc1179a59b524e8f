/*
 * Parses with a callback that keeps a set of member names for each object still open, so a repeat
 * is caught that the finished tree would no longer show.
 */
#include "core/json_strict.h"

#include "core/json_depth.h"

#include <set>
#include <string>
#include <vector>

namespace velmora {

std::optional<Json> parse_json_strict(std::string_view text) {
    bool repeated = false;
    std::vector<std::set<std::string>> open_objects;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            open_objects.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            open_objects.pop_back();
            break;
        case Json::parse_event_t::key:
            // In {"a":{"a":1}} the inner name meets a fresh set and passes; in {"a":1,"a":2} the
            // second insert fails.
            if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated = true;
            break;
        default:
            break;
        }
        return true;
    };
    if (json_too_deep(text)) return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), watch, false);
    if (value.is_discarded() || repeated) return std::nullopt;
    return value;
}

}  // namespace velmora
