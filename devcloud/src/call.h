#pragma once
// One request as the route handlers see it: the raw body, the bearer token, the path captures,
// and the reply helpers.
#include <functional>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devcloud {

struct ApiError;

class Call {
public:
    Call(const httplib::Request& req, httplib::Response& res);

    const httplib::Request& req;
    httplib::Response& res;
    std::string body;
    bool dropped = false;             // the connection was closed without a reply
    bool injected = false;            // a test-injected fault produced the outcome
    std::optional<size_t> cut_after;  // a test-injected fault cuts the streamed answer short
    // A test-injected fault that lets the route do its work and then puts its own answer in place
    // of the route's (a gateway that passed the request on and lost the answer).
    std::function<void(Call&)> after_route;

    // Path capture i (1-based, as in the route's regular expression).
    std::string param(size_t i) const;
    const std::optional<std::string>& bearer() const { return bearer_; }

    // The body parsed as JSON: null when empty; a non-JSON body is refused with "E_PARAM".
    const nlohmann::json& json();
    // The body as a JSON object (refused otherwise).
    const nlohmann::json& object();
    // The body as parsed by json(), if a handler asked for it.
    const nlohmann::json* parsed() const { return parsed_ ? &*parsed_ : nullptr; }

    void reply(int status, const nlohmann::json& body);
    void reply_error(const ApiError& e);
    void reply_raw(int status, const std::string& body, const std::string& content_type);
    // Closes the connection without answering (the client sees a transport failure).
    void drop();

private:
    std::optional<std::string> bearer_;
    std::optional<nlohmann::json> parsed_;
};

}  // namespace devcloud
