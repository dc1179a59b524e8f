#include "commands/edit/probe.h"

#include "commands/edit/number_text.h"
#include "core/app_error.h"
#include "core/text.h"
#include "media/ffmpeg.h"
#include "media/probe_report.h"

#include <cmath>

namespace velmora::edit {
namespace {
// A trimmed decimal number, or 0 when the text is not one.
double number_or_zero(std::string_view piece) { return parse_number(text::trim(piece)).value_or(0.0); }

// What ffmpeg reports on standard error when given the file as its only input, asked once
// for as long as the file stays the same.
std::string report_on(const std::filesystem::path& file) {
    try {
        return media::probe_report(file);
    } catch (const ffmpeg::StartError& e) { throw AppError("E_FFMPEG", std::string("ffmpeg 运行失败: ") + e.what()); }
}
}  // namespace

double parse_duration(std::string_view report) {
    const size_t at = report.find("Duration:");
    if (at == std::string_view::npos) return 0;
    std::string value = text::trim(report.substr(at + 9));
    value = text::trim(std::string_view(value).substr(0, value.find(',')));

    double parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3 && start <= value.size(); ++i) {
        const size_t colon = std::min(value.find(':', start), value.size());
        parts[i] = number_or_zero(std::string_view(value).substr(start, colon - start));
        start = colon + 1;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

double probe_duration(const std::filesystem::path& file) {
    return std::round(parse_duration(report_on(file)) * 1000) / 1000;
}

bool reports_silence(std::string_view report) {
    bool streams = false;
    for (size_t start = 0; start < report.size();) {
        const size_t end = std::min(report.find('\n', start), report.size());
        const std::string line = text::trim(report.substr(start, end - start));
        if (line.starts_with("Stream #")) {
            if (line.find(": Audio:") != std::string::npos) return false;
            streams = true;
        }
        start = end + 1;
    }
    return streams;
}

bool is_silent(const std::filesystem::path& file) { return reports_silence(report_on(file)); }
}  // namespace velmora::edit
