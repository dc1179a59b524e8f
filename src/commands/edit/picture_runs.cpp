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

std::vector<PictureRun> picture_runs(const std::vector<ShownWindow>& windows, int64_t frames, int fps) {
    // The frame time as the filters compute it: the frame number times the time base.
    const double tick = 1.0 / fps;
    std::vector<PictureRun> runs;
    for (int64_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) * tick;
        std::optional<size_t> top;
        for (const auto& w : windows)
            if (t >= w.from && t <= w.to) top = w.clip;
        if (!runs.empty() && runs.back().clip == top) runs.back().last = k;
        else runs.push_back({top, k, k});
    }
    return runs;
}
}  // namespace velmora::edit
