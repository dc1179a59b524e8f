#pragma once
#include "cloud/request_body.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One HTTP exchange over libcurl: a fresh connection per request (a request that died on a
// reused connection is never replayed behind the caller's back), http and https only,
// proxies from the environment.
namespace velmora::cloud::http {

struct Request {
    std::string_view method;
    std::string_view url;
    std::optional<std::string> bearer;  // sent as "Authorization: Bearer <token>"
    const Body* body = nullptr;         // none: no body and no content type
    std::chrono::milliseconds overall{300'000};
    // Downloads: follow redirects, stop at a status above 399 without reading the body,
    // and give up when no byte arrived for `stall`.
    bool download = false;
    std::chrono::milliseconds stall{60'000};
};

struct Result {
    long status = 0;                   // 0 when no reply head arrived
    std::optional<std::string> error;  // the transport's text when the exchange did not complete
    // Some of the request left this machine: whatever became of its answer, the server may have
    // acted on it.
    bool sent = false;
    bool refused = false;  // answered above 399
    // The URL can never be fetched (not an absolute http or https address): no request was made.
    bool unusable_url = false;
    // The failure may well not recur (passing_status, or a connection refused, dropped or
    // stalled, a time-out): the one judgement that downloads and job polls alike act on.
    bool passing = false;
};

// An answer that asking again may well change, whoever wrote it (passing_http_status).
bool passing_status(long status);

// Sends the request and hands the reply body to `sink` piece by piece. An exception of the
// sink or of the request body's file is rethrown after the transfer is stopped.
Result perform(const Request& request, const std::function<void(std::string_view)>& sink);

}  // namespace velmora::cloud::http
