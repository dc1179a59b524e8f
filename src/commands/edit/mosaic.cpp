#include "commands/edit/clip_json.h"
#include "commands/edit/number_text.h"
#include "commands/edit/overlay_span.h"
#include "commands/edit/overlays.h"

#include <algorithm>
#include <cmath>

namespace velmora::edit {
namespace {
int64_t rounded(double v) { return std::llround(v); }

// A box side in pixels: even, at least 2 and at most the frame's side.
int64_t box_side(double fraction, int32_t frame) {
    return std::clamp<int64_t>(rounded(fraction * frame) & ~int64_t{1}, 2, std::max<int64_t>(frame, 2));
}

// The box's corner, moved inside the frame rather than cut by its edge.
int64_t box_corner(double centre, int32_t frame, int64_t side) {
    return std::clamp<int64_t>(rounded(centre * frame - side / 2.0), 0, std::max<int64_t>(0, frame - side));
}

// ffmpeg refuses a blur radius above half a plane's smaller side, and yuv420p's chroma
// planes are half the box's size (rounded up): each plane gets the wanted radius as far as
// its own side allows, so every box the editor can draw blurs.
std::string blur(double strength, int64_t bw, int64_t bh) {
    const int64_t wanted = std::clamp<int64_t>(rounded(strength * std::min(bw, bh) * 1.5), 2, 200);
    const auto within = [wanted](int64_t w, int64_t h) { return std::min(wanted, std::min(w, h) / 2); };
    return "boxblur=" + std::to_string(within(bw, bh)) + ":1:" + std::to_string(within((bw + 1) / 2, (bh + 1) / 2)) +
           ":1";
}

std::string effect(const Json& spec, double strength, int64_t bw, int64_t bh) {
    if (text_member(spec, "style", "") == "blur") return blur(strength, bw, bh);
    const int64_t sw = std::clamp<int64_t>(rounded(strength * bw), 2, bw);
    const int64_t sh = std::clamp<int64_t>(rounded(strength * bh), 2, bh);
    return "scale=" + std::to_string(sw) + ":" + std::to_string(sh) + ",scale=" + std::to_string(bw) + ":" +
           std::to_string(bh) + ":flags=neighbor";
}

// A disc keeps the pixels within half the box's smaller side of its centre.
std::string disc(int64_t bw, int64_t bh) {
    const double r = std::min(bw, bh) / 2.0;
    return ",format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lte((X-" + fixed(bw / 2.0, 1) + ")^2+(Y-" +
           fixed(bh / 2.0, 1) + ")^2," + fixed(r * r, 1) + "),255,0)'";
}
}  // namespace

void add_mosaics(FilterGraph& graph, const std::vector<EditClip>& mosaics, int32_t width, int32_t height) {
    for (size_t q = 0; q < mosaics.size(); ++q) {
        const EditClip& clip = mosaics[q];
        if (!graph.shows(clip.start_s, end_time(clip))) continue;
        const Json spec = clip_object(clip.text);
        const bool circle = text_member(spec, "shape", "") == "circle";
        const double w = std::clamp(number_member(spec, "w", 0.3), 0.02, 1.0);
        const double h = circle ? w : std::clamp(number_member(spec, "h", 0.3), 0.02, 1.0);
        const double strength = std::clamp(number_member(spec, "strength", 0.12), 0.03, 0.4);

        const int64_t bw = box_side(w, width), bh = box_side(h, height);
        const std::string x = std::to_string(box_corner(clip.pos_x, width, bw));
        const std::string y = std::to_string(box_corner(clip.pos_y, height, bh));
        const std::string n = std::to_string(q);
        graph.text += "[" + graph.label + "]split[mb" + n + "][ms" + n + "];[ms" + n + "]crop=" + std::to_string(bw) +
                      ":" + std::to_string(bh) + ":" + x + ":" + y + "," + effect(spec, strength, bw, bh) +
                      ",setsar=1" + (circle ? disc(bw, bh) : "") + "[mm" + n + "];[mb" + n + "][mm" + n +
                      "]overlay=" + x + ":" + y + ":" + shown_during(clip.start_s, end_time(clip)) + "[mo" + n + "];";
        graph.label = "mo" + n;
    }
}
}  // namespace velmora::edit
