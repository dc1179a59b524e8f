#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::export_ {

// How long a download may go without receiving a byte before it is given up.
inline constexpr std::chrono::milliseconds kDownloadStall{60'000};

// A plain GET of an http(s) URL (no token, no overall time-out) streamed into dest through
// a temporary file; "E_IO" for a transport failure, a stall, or a status outside 200..299
// ("download 404 Not Found"), and then dest is left as it was.
void download_to(const std::string& url, const std::filesystem::path& dest,
                 std::chrono::milliseconds stall = kDownloadStall);

// The standard reason phrase of an HTTP status, "<unknown status code>" for others.
std::string_view reason_phrase(long status);

}  // namespace velmora::export_
