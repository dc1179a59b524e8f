#include "core/passing_failure.h"

namespace velmora {

bool passing_http_status(long status) { return status >= 500 || status == 429; }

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
