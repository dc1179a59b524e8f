#pragma once
// Which failures of a request to the cloud service may well pass if it is asked again later: the
// one judgement that the workbench's job polls and downloads and the MCP server's alike act on.
#include <array>
#include <chrono>
#include <curl/curl.h>

namespace velmora {

// An answer that asking again may well change: 500 or above (the service or a proxy in front of
// it is in trouble) or 429 (asked too often).
bool passing_http_status(long status);

// A transfer that ended without a usable answer for a reason of the moment: the network away,
// a connection refused, dropped or timed out.
bool passing_curl_code(CURLcode code);

// The pauses before each further attempt of a download that failed for a passing reason.
inline constexpr std::array<std::chrono::milliseconds, 3> kDownloadRetryPauses{
    std::chrono::milliseconds(500), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};

}  // namespace velmora
