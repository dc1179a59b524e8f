#pragma once
#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The arguments of a command as a transport receives them (a posted body, a command-line
// argument): an object, or the plain-text dispatch rejection. An empty body is no arguments.
struct ArgumentsBody {
    std::optional<Json> arguments;
    std::string rejection;  // set when `arguments` is empty
};

ArgumentsBody read_arguments_body(std::string_view body);

}  // namespace velmora
