#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/output_file.h"
#include "commands/export/timeline_rows.h"
#include "core/text.h"
#include <cinttypes>
#include <cstdio>

namespace {
// A whole-second cue time; hours do not wrap and grow past two digits.
std::string srt_time(int64_t s) {
    char text[48];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ",000", s / 3600, (s % 3600) / 60,
                  s % 60);
    return text;
}
}  // namespace

OJson export_srt(AppState& app, const std::string& episode_id, const std::string& dir) {
    const auto timeline = export_::timeline_rows(app, episode_id);
    export_::require_export_dir(dir);

    std::string srt;
    int64_t t = 0, n = 0;
    for (const auto& row : timeline.rows) {
        const int64_t start = t;
        t += row.duration_s;
        if (!row.dialogue) continue;
        const std::string line = text::trim(*row.dialogue);
        if (line.empty()) continue;
        ++n;
        srt += std::to_string(n) + "\n" + srt_time(start) + " --> " + srt_time(t) + "\n" + line + "\n\n";
    }

    const auto path = std::filesystem::path(dir) / (export_::label('E', timeline.episode_no) + ".srt");
    export_::write_output(path, srt);
    OJson out;
    out["srt"] = export_::path_text(path);
    out["subtitles"] = n;
    return out;
}
