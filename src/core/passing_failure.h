#pragma once
// Which failures of a request to the cloud service may well pass if it is asked again later: the
// one judgement that the workbench's job polls and downloads and the MCP server's alike act on.
#include <array>
#include <chrono>
#include <curl/curl.h>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// An answer that asking again may well change: 500 or above (the service or a proxy in front of
// it is in trouble), 429 (asked too often), 408 (the request took too long on its way), 421 (a
// connection that reached the wrong server) or 425 (sent too early after a resumed connection).
bool passing_http_status(long status);

// A refusal in the service's own words: its error code, and its message when it gave one.
struct ServiceRefusal {
    std::string code;
    std::optional<std::string> message;
};

// A refusal's body read as the service's own: a JSON object with a text "code", with or without a
// text "message". Anything else says nothing of what was asked: a proxy's plain-text or HTML
// page, an empty body, or a gateway's own {"message": ...} without a code (an unknown route, a
// missing key), which must never read as the service's "not found".
std::optional<ServiceRefusal> read_service_refusal(std::string_view body);
bool service_refusal(std::string_view body);

// A refusal (400 or more) that asking again may well change: a passing status, or an answer
// below 500 that is not the service's own (a proxy's "404 not found" page says nothing of a job).
// A 401 always refuses the sign-in, whoever wrote its body.
bool passing_refusal(long status, std::string_view body);

// Whether a request that got no answer of the service's own may still have been carried out: it
// left this machine (`sent`), and then no answer came (`status` 0: a connection closed or timed
// out) or one that is not the service's own (a gateway's 502 or 504 after passing it on, a
// proxy's page). A 401 refuses the sign-in before anything is done, whoever wrote it.
bool may_have_been_done(bool sent, long status, std::string_view body);

// A transfer that ended without a usable answer for a reason of the moment: the network away,
// a connection refused, dropped or timed out.
bool passing_curl_code(CURLcode code);

// The pauses before each further attempt of a download that failed for a passing reason.
inline constexpr std::array<std::chrono::milliseconds, 3> kDownloadRetryPauses{
    std::chrono::milliseconds(500), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};

}  // namespace velmora
