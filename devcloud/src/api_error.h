#pragma once
#include <stdexcept>
#include <string>

namespace devcloud {

// A refusal answered as {"code", "message"} with an HTTP status. Handlers throw it; the router
// turns it into the reply.
struct ApiError : std::runtime_error {
    int status;
    std::string code;
    ApiError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status(status), code(std::move(code)) {}
};

inline ApiError param_error(const std::string& message) { return {400, "E_PARAM", message}; }
inline ApiError not_found(const std::string& message) { return {404, "E_NOT_FOUND", message}; }
inline ApiError token_refused() { return {401, "E_AUTH", "token invalid"}; }
inline ApiError insufficient_credits() { return {402, "E_INSUFFICIENT_CREDITS", "insufficient credits"}; }

}  // namespace devcloud
