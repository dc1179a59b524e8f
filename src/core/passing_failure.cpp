#include "core/passing_failure.h"

#include "core/json_depth.h"

namespace velmora {

bool passing_http_status(long status) {
    return status >= 500 || status == 429 || status == 408 || status == 421 || status == 425;
}

bool service_refusal(std::string_view body) {
    const nlohmann::json reply = parse_json_bounded(body);
    if (!reply.is_object()) return false;
    const auto code = reply.find("code");
    const auto message = reply.find("message");
    return code != reply.end() && code->is_string() && message != reply.end() && message->is_string();
}

bool passing_refusal(long status, std::string_view body) {
    if (status < 400) return false;
    if (passing_http_status(status)) return true;
    return status != 401 && !service_refusal(body);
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
