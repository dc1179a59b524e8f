#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/output_file.h"
#include "commands/export/timeline_rows.h"
#include "core/text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace velmora {

namespace {
// A whole-second cue time; hours do not wrap and grow past two digits.
std::string srt_time(int64_t s) {
    char text[48];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ",000", s / 3600, (s % 3600) / 60,
                  s % 60);
    return text;
}

// A reader takes any line holding "-->" for a cue's timing line (and the line before it for the
// cue's number), so inside a cue the arrow is written with no-break hyphens (U+2011): it
// looks the same and starts no cue.
void append_neutral_arrows(std::string& out, std::string_view line) {
    for (size_t arrow; (arrow = line.find("-->")) != std::string_view::npos; line.remove_prefix(arrow + 2))
        out.append(line.substr(0, arrow)).append("\u2011\u2011");
    out.append(line);
}

// The cue's text: the trimmed dialogue without its blank lines, since a blank line ends a cue
// and whatever follows it would read as a cue of its own.
std::string cue_text(std::string_view dialogue) {
    const std::string trimmed = text::trim(dialogue);
    std::string out;
    for (size_t start = 0; start <= trimmed.size();) {
        const size_t end = std::min(trimmed.find('\n', start), trimmed.size());
        const std::string_view line = std::string_view(trimmed).substr(start, end - start);
        start = end + 1;
        if (text::is_blank(line)) continue;
        if (!out.empty()) out += '\n';
        append_neutral_arrows(out, line);
    }
    return out;
}
}  // namespace

OJson export_srt(AppState& app, const std::string& episode_id, const std::string& dir) {
    const auto timeline = export_::timeline_rows(app, episode_id);
    export_::require_export_dir(dir);

    std::string srt;
    int64_t t = 0, n = 0;
    for (const auto& row : timeline.rows) {
        if (row.duration_s < 0) continue;  // a broken length counts as none: no time, no cue
        const int64_t start = t;
        t += row.duration_s;
        if (!row.dialogue) continue;
        const std::string line = cue_text(*row.dialogue);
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

}  // namespace velmora
