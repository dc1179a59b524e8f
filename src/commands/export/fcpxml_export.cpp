/*
 * Copies an episode's takes into a directory and writes an FCPXML timeline that plays them end to
 * end. One pass over the timeline rows copies each file and grows two strings, the assets and the
 * clips, tied together by id; document() then puts both into the fixed outer elements. A row
 * without an existing local file is skipped and takes no time on the timeline.
 */
#include "commands/export/export_commands.h"
#include "commands/export/export_support.h"
#include "commands/export/output_file.h"
#include "commands/export/timeline_rows.h"
#include "commands/export/xml_text.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

// One line of the document: indent, a start tag (or an empty element) and a line feed.
std::string line(int indent, const char* name, Attributes attributes, bool empty = false) {
    std::string out(static_cast<size_t>(indent), ' ');
    out += "<";
    out += name;
    // Values are written as they come, so the caller escapes any text that may hold markup
    // characters.
    for (const auto& [key, value] : attributes) out += std::string(" ") + key + "=\"" + value + "\"";
    out += empty ? "/>\n" : ">\n";
    return out;
}

std::string end_line(int indent, const char* name) {
    return std::string(static_cast<size_t>(indent), ' ') + "</" + name + ">\n";
}

std::string seconds(int64_t s) { return std::to_string(s) + "s"; }

// Here assets and clips are finished markup and project_name is already escaped; total is the sum
// of the clip durations in seconds.
std::string document(const std::string& assets, const std::string& project_name, int64_t total,
                     const std::string& clips) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n";
    doc += line(0, "fcpxml", {{"version", "1.9"}});
    doc += line(2, "resources", {});
    // The sequence below refers to this format by its id r1, so the two must stay equal; the frame
    // duration means 25 frames a second.
    doc += line(6, "format", {{"id", "r1"}, {"name", "FFVideoFormatRateUndefined"}, {"frameDuration", "1/25s"}}, true);
    doc += assets;
    doc += end_line(2, "resources");
    doc += line(2, "library", {});
    doc += line(4, "event", {{"name", "Velmora"}});
    doc += line(6, "project", {{"name", project_name}});
    doc += line(8, "sequence", {{"format", "r1"}, {"duration", seconds(total)}, {"tcStart", "0s"}});
    doc += line(10, "spine", {});
    doc += clips;
    doc += end_line(10, "spine");
    doc += end_line(8, "sequence");
    doc += end_line(6, "project");
    doc += end_line(4, "event");
    doc += end_line(2, "library");
    doc += end_line(0, "fcpxml");
    return doc;
}
}  // namespace

OJson export_fcpxml(AppState& app, const std::string& episode_id, const std::string& dir) {
    const auto timeline = export_::timeline_rows(app, episode_id);
    export_::require_export_dir(dir);

    std::string assets, clips;
    int64_t offset = 0, exported = 0;
    for (size_t k = 0; k < timeline.rows.size(); ++k) {
        const auto& row = timeline.rows[k];
        if (!row.file_path) continue;
        const auto source = export_::existing_media_file(*app.media_store, *row.file_path);
        if (!source) continue;

        const std::string name = export_::clip_name(timeline.episode_no, row.scene_no, row.shot_no);
        const std::string file_name = name + ".mp4";
        export_::copy_file_to(*source, fs::path(dir) / file_name);

        // The id comes from the row index, not from the export count, so skipped rows leave gaps:
        // rows 0 and 2 give a0 and a2.
        const std::string id = "a" + std::to_string(k);
        const int64_t duration = std::max<int64_t>(row.duration_s, 0);  // a broken length counts as none
        const std::string d = seconds(duration);
        assets +=
            line(6, "asset",
                 {{"id", id}, {"name", name}, {"start", "0s"}, {"duration", d}, {"hasVideo", "1"}, {"hasAudio", "1"}});
        // The source is relative to the document, which lies in the same directory as the clips,
        // so the directory can be moved as a whole.
        assets += line(0, "media-rep", {{"kind", "original-media"}, {"src", "./" + file_name}}, true);
        assets += end_line(6, "asset");
        clips +=
            line(12, "asset-clip", {{"ref", id}, {"offset", seconds(offset)}, {"duration", d}, {"name", name}}, true);
        // Clips of 4, 6 and 5 seconds start at 0s, 4s and 10s, and the final offset of 15 becomes
        // the sequence's duration.
        offset += duration;
        ++exported;
    }
    // Reached with zero only when no row had a usable file, so no clip has been copied and no
    // document is written.
    if (exported == 0) throw AppError("E_EMPTY", "no selected takes to export");

    const std::string project_name =
        export_::xml_escape(timeline.project_title + " " + export_::label('E', timeline.episode_no));
    const auto path = fs::path(dir) / (export_::label('E', timeline.episode_no) + ".fcpxml");
    export_::write_output(path, document(assets, project_name, offset, clips));
    OJson out;
    out["exported"] = exported;
    out["fcpxml"] = export_::path_text(path);
    return out;
}

}  // namespace velmora
