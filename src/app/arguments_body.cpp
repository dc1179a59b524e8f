#include "app/arguments_body.h"

#include "core/json_depth.h"

namespace velmora {

ArgumentsBody read_arguments_body(std::string_view body) {
    if (body.empty()) return {Json::object(), {}};
    if (json_too_deep(body))
        return {std::nullopt,
                "invalid JSON arguments: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    Json arguments = Json::parse(body, nullptr, false);
    if (arguments.is_discarded()) return {std::nullopt, "invalid JSON arguments"};
    // Anything but an object would reach commands that read no key (a body `[]` would sign out).
    if (!arguments.is_object()) return {std::nullopt, "invalid JSON arguments: expected an object"};
    return {std::move(arguments), {}};
}

}  // namespace velmora
