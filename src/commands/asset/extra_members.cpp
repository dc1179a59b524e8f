/*
 * Merges a partial change into an asset's stored extra, starting from an empty object when the
 * stored text is absent or not a JSON object.
 */
#include "commands/asset/extra_members.h"

namespace velmora::asset {
Json extra_object(const std::optional<std::string>& text) {
    const Json v = text ? Json::parse(*text, nullptr, false) : Json();
    return v.is_object() ? v : Json::object();
}

std::optional<std::string> patched_extra(const std::optional<std::string>& stored, const std::optional<Json>& patch) {
    if (!patch) return std::nullopt;
    if (!patch->is_object()) return compact(*patch);
    Json extra = extra_object(stored);
    // Stored {"age":30,"gender":"f"} patched with {"age":null,"avatar":"a"} becomes
    // {"gender":"f","avatar":"a"}.
    for (const auto& [member, value] : patch->items()) {
        if (value.is_null()) extra.erase(member);
        else extra[member] = value;
    }
    return compact(extra);
}
}  // namespace velmora::asset
