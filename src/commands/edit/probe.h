#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::edit {
// The duration in seconds that ffmpeg reports after "Duration:" (hours:minutes:seconds);
// 0 when it reports none. Never fails.
double parse_duration(std::string_view report);
// Runs ffmpeg with the file as its only input and reads the duration from its report,
// rounded to milliseconds; "E_FFMPEG" when ffmpeg cannot be found or started.
double probe_duration(const std::filesystem::path& file);
// Whether ffmpeg's report on its input lists streams, none of them sound ("Stream #0:1: Audio:
// ..." names one). A report without streams (a file ffmpeg cannot read) is not silence.
bool reports_silence(std::string_view report);
// Whether ffmpeg reads the file and finds no sound in it; "E_FFMPEG" when ffmpeg cannot be
// found or started.
bool is_silent(const std::filesystem::path& file);
}  // namespace velmora::edit
