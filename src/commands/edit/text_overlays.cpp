/*
 * Adds text to an ffmpeg filter graph, one drawtext step per visible line. add_subtitles and
 * add_text_clips turn clips into text blocks, and draw_text_lines writes each line to its own file
 * and chains a step onto the graph's current output label. The counter passed in and returned
 * numbers those labels, so callers must carry it from call to call or labels would repeat. Without
 * a directory for the text files, neither adds anything.
 */
#include "commands/edit/clip_json.h"
#include "commands/edit/fonts.h"
#include "commands/edit/number_text.h"
#include "commands/edit/overlay_span.h"
#include "commands/edit/overlays.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace velmora::edit {
namespace {
bool write_text_file(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes the buffer, so a failed late write shows in the stream state tested next.
    out.close();
    return static_cast<bool>(out);
}

std::vector<std::string> visible_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The end of the text counts as a line end, after which start moves past size and stops the
    // loop. A blank line between "a" and "b" is dropped, giving two lines.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (auto line = text::trim(std::string_view(text).substr(start, end - start)); !line.empty())
            out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// ASCII letters, digits and "#": nothing that the filter graph could read as syntax.
bool is_plain(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#'; }
}  // namespace

uint64_t draw_text_lines(FilterGraph& graph, const std::filesystem::path& dir, const TextBlock& block,
                         uint64_t counter) {
    if (!graph.shows(block.start, block.end)) return counter;
    // A shift from the centre as a share of the width: x 0.5 gives 0, x 0 gives -0.5.
    const double dx = std::clamp(block.x, 0.0, 1.0) - 0.5;
    const double fy = std::clamp(block.y, 0.0, 1.0);
    const auto lines = visible_lines(block.text);
    const double n = static_cast<double>(lines.size());
    for (size_t j = 0; j < lines.size(); ++j) {
        const auto file = dir / (block.prefix + "_" + std::to_string(j) + ".txt");
        // A line whose file cannot be written is left out; the others keep their places, as
        // offsets use the full line count.
        if (!write_text_file(file, lines[j])) continue;
        // Centres the block on fy: three lines at 50 px get offsets -50, 0 and 50, and a single
        // line gets 0.
        const double offset = block.line_height * (static_cast<double>(j) - (n - 1) * 0.5);
        const std::string label = "txt" + std::to_string(counter);
        // The text goes through a file with expansion off, so quotes, colons and percent signs in
        // it are not parsed as filter syntax.
        graph.text += "[" + graph.label + "]drawtext=fontfile='" + block.fontfile + "':textfile='" + file.string() +
                      "':expansion=none:fontcolor=" + block.color + ":fontsize=" + std::to_string(block.font_size) +
                      ":borderw=" + std::to_string(block.border) + ":bordercolor=black@0.9:x=(w-text_w)/2+w*" +
                      fixed(dx, 4) + ":y=h*" + fixed(fy, 4) + "+(" + fixed(offset, 1) +
                      ")-text_h/2:" + shown_during(block.start, block.end) + "[" + label + "];";
        graph.label = label;
        ++counter;
    }
    return counter;
}

std::string hex_color(std::string_view color) {
    const std::string t = text::trim(color);
    if (t.empty()) return "white";
    // "#" plus 6 or 8 hex digits: "#ff8800" becomes "0xff8800".
    if ((t.size() == 7 || t.size() == 9) && t.front() == '#' && std::all_of(t.begin() + 1, t.end(), is_hex))
        return "0x" + t.substr(1);
    // A name such as "red" passes, while "red:x=0" becomes white, since the colour goes unquoted
    // into the graph.
    return std::all_of(t.begin(), t.end(), is_plain) ? t : "white";
}

uint64_t add_subtitles(FilterGraph& graph, const std::filesystem::path* dir, const std::vector<EditClip>& subtitles,
                       int32_t height, uint64_t counter) {
    if (!dir || subtitles.empty()) return counter;
    const auto font = default_font();
    if (!font) return counter;
    // Height 1280 gives 40.96, so 41 pixels; height 480 gives 15, raised to 16.
    const int64_t size = std::max<int64_t>(std::llround(height * 0.032), 16);
    for (size_t k = 0; k < subtitles.size(); ++k) {
        const EditClip& clip = subtitles[k];
        // The prefix keeps file names apart: s0_1.txt here, t0_1.txt for a text clip.
        counter = draw_text_lines(graph, *dir,
                                  {"s" + std::to_string(k), text::trim(clip.text), clip.pos_x, clip.pos_y, clip.start_s,
                                   end_time(clip), size * 1.28, *font, size, "white", 3},
                                  counter);
    }
    return counter;
}

uint64_t add_text_clips(FilterGraph& graph, const std::filesystem::path* dir, const std::vector<EditClip>& texts,
                        int32_t height, uint64_t counter) {
    if (!dir) return counter;
    for (size_t k = 0; k < texts.size(); ++k) {
        const EditClip& clip = texts[k];
        const Json spec = clip_object(clip.text);
        const std::string content = text::trim(text_member(spec, "content", ""));
        if (content.empty()) continue;
        const auto font = text_fontfile(text_member(spec, "font", "pingfang"));
        if (!font) continue;
        const double fraction = std::clamp(number_member(spec, "size", 0.06), 0.02, 0.25);
        const int64_t size = std::max<int64_t>(std::llround(fraction * height), 10);
        counter =
            draw_text_lines(graph, *dir,
                            {"t" + std::to_string(k), content, clip.pos_x, clip.pos_y, clip.start_s, end_time(clip),
                             size * 1.28, *font, size, hex_color(text_member(spec, "color", "white")), 3},
                            counter);
    }
    return counter;
}
}  // namespace velmora::edit
