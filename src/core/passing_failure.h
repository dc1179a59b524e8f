#pragma once
// Which failures of a request to the cloud service may well pass if it is asked again later: the
// one judgement that the workbench's job polls and downloads and the MCP server's alike act on.
#include <array>
#include <chrono>
#include <curl/curl.h>
#include <string_view>

namespace velmora {

// An answer that asking again may well change: 500 or above (the service or a proxy in front of
// it is in trouble), 429 (asked too often), 408 (the request took too long on its way), 421 (a
// connection that reached the wrong server) or 425 (sent too early after a resumed connection).
bool passing_http_status(long status);

// Whether a refusal's body is the service's own: a JSON object with a text "code" and a text
// "message". Anything else (a proxy's plain-text or HTML page, an empty body) says nothing of
// what was asked.
bool service_refusal(std::string_view body);

// A refusal (400 or more) that asking again may well change: a passing status, or an answer
// below 500 that is not the service's own (a proxy's "404 not found" page says nothing of a job).
// A 401 always refuses the sign-in, whoever wrote its body.
bool passing_refusal(long status, std::string_view body);

// A transfer that ended without a usable answer for a reason of the moment: the network away,
// a connection refused, dropped or timed out.
bool passing_curl_code(CURLcode code);

// The pauses before each further attempt of a download that failed for a passing reason.
inline constexpr std::array<std::chrono::milliseconds, 3> kDownloadRetryPauses{
    std::chrono::milliseconds(500), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};

}  // namespace velmora
