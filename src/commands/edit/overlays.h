#pragma once
#include "commands/edit/frame_time.h"
#include "commands/edit/overlay_span.h"
#include "commands/edit/timeline.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The overlay chains of a render: mosaics over the composed picture, then subtitles and
// text clips, each line drawn by drawtext from its own text file.
namespace velmora::edit {

// The filter graph being built and the label of the picture composed so far.
struct FilterGraph {
    std::string text;
    std::string label = "base";
    // The output frames the graph makes, from `first_frame` up to, not including, `end_frame`.
    // An overlay shown on none of them is left out: in a piece of a long render it would
    // only cost its setup.
    int64_t first_frame = 0, end_frame = INT64_MAX;
    bool shows(double start, double end) const { return frame_at(start) < end_frame && frame_at(end) > first_frame; }
};

// One block of text to draw: its lines centred on (x, y) as fractions of the frame.
struct TextBlock {
    std::string prefix;  // names the text files: "<prefix>_<line>.txt"
    std::string text;    // lines separated by "\n"
    double x = 0.5, y = 0.5;
    double start = 0, end = 0;
    double line_height = 0;
    std::string fontfile;
    int64_t font_size = 0;
    std::string color;
    int64_t border = 0;
};

// Appends one drawtext per non-blank line (its text written to a file in `dir`; a line
// whose file cannot be written is left out) and returns the line counter after them.
uint64_t draw_text_lines(FilterGraph& graph, const std::filesystem::path& dir, const TextBlock& block,
                         uint64_t counter);

// A colour for drawtext: "#rrggbb" and "#rrggbbaa" as 0x digits, names and other plain
// words as they are, "white" for an empty text or one that could carry filter syntax.
std::string hex_color(std::string_view color);

// One blurred or pixelated box (rectangle or disc) per mosaic clip, drawn while it lasts.
void add_mosaics(FilterGraph& graph, const std::vector<EditClip>& mosaics, int32_t width, int32_t height);
// Subtitle clips in white with a black border; none at all when no font is installed.
uint64_t add_subtitles(FilterGraph& graph, const std::filesystem::path* dir, const std::vector<EditClip>& subtitles,
                       int32_t height, uint64_t counter);
// Text clips with their content, size, font and colour.
uint64_t add_text_clips(FilterGraph& graph, const std::filesystem::path* dir, const std::vector<EditClip>& texts,
                        int32_t height, uint64_t counter);
}  // namespace velmora::edit
