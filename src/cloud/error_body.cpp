#include "cloud/cloud_client.h"

#include <array>

namespace velmora::cloud {
namespace {
// The service's codes that pass through to the caller; every other code reads as "E_SERVER".
constexpr std::array<const char*, 10> kKeptCodes = {"E_AUTH",
                                                    "E_PARAM",
                                                    "E_QUOTA",
                                                    "E_CONFLICT",
                                                    "E_NOT_FOUND",
                                                    "E_RATE_LIMIT",
                                                    "E_DEVICE_LIMIT",
                                                    "E_CONTENT_BLOCKED",
                                                    "E_INSUFFICIENT_CREDITS",
                                                    "E_PROVIDER_UNCONFIGURED"};

const char* kept_code(const Json& code) {
    if (!code.is_string()) return "E_SERVER";
    const auto& text = code.get_ref<const std::string&>();
    for (const char* kept : kKeptCodes)
        if (text == kept) return kept;
    return "E_SERVER";
}
}  // namespace

AppError err_from(const Json& body) {
    const Json code = body.is_object() ? body.value("code", Json()) : Json();
    const Json message = body.is_object() ? body.value("message", Json()) : Json();
    if (message.is_string()) return AppError(kept_code(code), message.get<std::string>());
    // The service may refuse with its code alone: that code is then all it said.
    return AppError(kept_code(code),
                    code.is_string() ? "the service refused: " + code.get<std::string>() : "server error");
}
}  // namespace velmora::cloud
