#pragma once
#include <filesystem>
#include <string_view>

namespace edit {
// The duration in seconds that ffmpeg reports after "Duration:" (hours:minutes:seconds);
// 0 when it reports none. Never fails.
double parse_duration(std::string_view report);
// Runs ffmpeg with the file as its only input and reads the duration from its report,
// rounded to milliseconds; "E_FFMPEG" when ffmpeg cannot be found or started.
double probe_duration(const std::filesystem::path& file);
}  // namespace edit
