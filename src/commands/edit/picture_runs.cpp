#include "commands/edit/picture_runs.h"

#include "commands/edit/number_text.h"

#include <cmath>

namespace velmora::edit {
int64_t background_frames(const std::string& duration_text, int fps) {
    const int64_t duration_us = std::llround(parse_number(duration_text).value_or(0) * 1e6);
    // A frame's time in microseconds, rounded half away from zero as ffmpeg rescales it.
    auto frame_us = [fps](int64_t k) { return (k * 1000000 + fps / 2) / fps; };
    int64_t frames = 0;
    while (frame_us(frames) < duration_us) ++frames;
    return frames;
}

std::optional<std::vector<PictureRun>> picture_runs(const std::vector<ShownWindow>& windows, int64_t frames, int fps) {
    // The frame time as the filters compute it: the frame number times the time base.
    const double tick = 1.0 / fps;
    const auto visible = [](const ShownWindow& w, double t) { return t >= w.from && t <= w.to; };
    // A clip's frame shows at the first output frame at or after its time, never before, so
    // a frame half a tick past the fade's end is surely opaque; one counted fading too many
    // is drawn over what it covers at full strength, which changes nothing.
    const auto fading = [&](const ShownWindow& w, double t) { return w.fade > 0 && t < w.from + w.fade + tick / 2; };
    std::vector<PictureRun> runs;
    for (int64_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) * tick;
        PictureRun frame{std::nullopt, k, k, false, std::nullopt};
        size_t top = windows.size();
        for (size_t w = 0; w < windows.size(); ++w)
            if (visible(windows[w], t)) top = w;
        if (top < windows.size()) {
            frame.clip = windows[top].clip;
            frame.fading = fading(windows[top], t);
        }
        for (size_t w = top; frame.fading && w-- > 0;) {
            if (!visible(windows[w], t)) continue;
            if (fading(windows[w], t)) return std::nullopt;
            frame.under = windows[w].clip;
            break;
        }
        PictureRun* last = runs.empty() ? nullptr : &runs.back();
        if (last && last->clip == frame.clip && last->fading == frame.fading && last->under == frame.under)
            last->last = k;
        else runs.push_back(frame);
    }
    return runs;
}
}  // namespace velmora::edit
