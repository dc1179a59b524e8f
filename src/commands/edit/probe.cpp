#include "commands/edit/probe.h"
#include <cmath>
#include "commands/edit/number_text.h"
#include "core/app_error.h"
#include "core/text.h"
#include "media/ffmpeg.h"

namespace edit {
namespace {
// A trimmed decimal number, or 0 when the text is not one.
double number_or_zero(std::string_view piece) { return parse_number(text::trim(piece)).value_or(0.0); }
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
    const auto exe = ffmpeg::prepare();
    ffmpeg::Collected run;
    try {
        run = ffmpeg::run_to_end(exe, {"-i", file.string()});
    } catch (const ffmpeg::StartError& e) {
        throw AppError("E_FFMPEG", std::string("ffmpeg 运行失败: ") + e.what());
    }
    return std::round(parse_duration(run.err) * 1000) / 1000;
}
}  // namespace edit
