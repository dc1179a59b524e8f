/*
 * Wraps one HTTP request and its response, parsing the JSON body only when a handler asks and
 * writing replies straight into the response. Bad bodies are thrown as a 400 ApiError, which
 * reply_error turns into JSON.
 */
#include "call.h"

#include "api_error.h"

namespace devcloud {

// The scheme must be exactly "Bearer " (seven characters, case-sensitive); otherwise bearer_ is
// not set here.
Call::Call(const httplib::Request& r, httplib::Response& s) : req(r), res(s) {
    if (req.has_header("Authorization")) {
        const std::string h = req.get_header_value("Authorization");
        if (h.rfind("Bearer ", 0) == 0) bearer_ = h.substr(7);
    }
}

std::string Call::param(size_t i) const { return i < req.matches.size() ? req.matches[i].str() : std::string(); }

// Parses once and keeps the result. An empty body becomes JSON null, which object() then refuses.
const nlohmann::json& Call::json() {
    if (!parsed_) {
        if (body.empty()) {
            parsed_ = nlohmann::json();
        } else {
            auto v = nlohmann::json::parse(body, nullptr, false);
            if (v.is_discarded()) throw param_error("body is not valid JSON");
            parsed_ = std::move(v);
        }
    }
    return *parsed_;
}

const nlohmann::json& Call::object() {
    const auto& v = json();
    if (!v.is_object()) throw param_error("body must be a JSON object");
    return v;
}

void Call::reply(int status, const nlohmann::json& value) {
    res.status = status;
    // Invalid UTF-8 is replaced, since dump would otherwise throw on it.
    res.set_content(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void Call::reply_error(const ApiError& e) { reply(e.status, {{"code", e.code}, {"message", e.what()}}); }

void Call::reply_raw(int status, const std::string& text, const std::string& content_type) {
    res.status = status;
    res.set_content(text, content_type);
}

void Call::drop() {
    dropped = true;  // the router closes the connection after recording the request
    res.status = 500;
    res.body.clear();
}

}  // namespace devcloud
