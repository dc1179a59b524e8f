#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace mcp {

// Standard Base64 (RFC 4648 alphabet, "=" padding required); none when the text is not valid.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace mcp
