/*
 * Sorts failed requests into those worth repeating and those that are final, from the status, the
 * body and curl's code. Both passing_refusal() and may_have_been_done() rest on whether
 * read_service_refusal() finds a text code in the body.
 */
#include "core/passing_failure.h"

#include "core/json_depth.h"

namespace velmora {

bool passing_http_status(long status) {
    return status >= 500 || status == 429 || status == 408 || status == 421 || status == 425;
}

std::optional<ServiceRefusal> read_service_refusal(std::string_view body) {
    const nlohmann::json reply = parse_json_bounded(body);
    if (!reply.is_object()) return std::nullopt;
    const auto code = reply.find("code");
    if (code == reply.end() || !code->is_string()) return std::nullopt;
    ServiceRefusal refusal{code->get<std::string>(), std::nullopt};
    const auto message = reply.find("message");
    // A message of another type is passed over; the code alone still makes it a refusal.
    if (message != reply.end() && message->is_string()) refusal.message = message->get<std::string>();
    return refusal;
}

bool service_refusal(std::string_view body) { return read_service_refusal(body).has_value(); }

bool passing_refusal(long status, std::string_view body) {
    if (status < 400) return false;
    if (passing_http_status(status)) return true;
    // A 404 with an HTML page gives true, a 404 whose body is {"code": "x"} gives false.
    return status != 401 && !service_refusal(body);
}

bool may_have_been_done(bool sent, long status, std::string_view body) {
    if (!sent) return false;
    if (status == 0) return true;
    if (status < 400 || status == 401) return false;
    // Unlike passing_refusal(), this trusts the service's own body at 500 and above too: a 503
    // with a code is worth repeating, yet counts as not done.
    return !service_refusal(body);
}

bool passing_curl_code(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:  // the network away for a moment
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

}  // namespace velmora
