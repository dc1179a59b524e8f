/*
 * Takes the output frames one at a time, finds the topmost window showing on each, and merges
 * equal neighbours into runs, so the work grows with frames times windows.
 */
#include "commands/edit/picture_runs.h"

namespace velmora::edit {
std::optional<std::vector<PictureRun>> picture_runs(const std::vector<ShownWindow>& windows, int64_t first,
                                                    int64_t end) {
    const auto visible = [](const ShownWindow& w, int64_t k) { return k >= w.first && k < w.end; };
    const auto fading = [](const ShownWindow& w, int64_t k) { return k < w.first + w.fade; };
    std::vector<PictureRun> runs;
    for (int64_t k = first; k < end; ++k) {
        PictureRun frame{std::nullopt, k, k, false, std::nullopt};
        size_t top = windows.size();
        for (size_t w = 0; w < windows.size(); ++w)
            if (visible(windows[w], k)) top = w;
        if (top < windows.size()) {
            frame.clip = windows[top].clip;
            frame.fading = fading(windows[top], k);
        }
        // Only a fading top needs the layer beneath. Windows 0 to 10 and 8 to 20, the second
        // fading for 2, give the first clip alone on frames 0 to 7, a blend on 8 and 9, the second
        // alone on 10 to 19.
        for (size_t w = top; frame.fading && w-- > 0;) {
            if (!visible(windows[w], k)) continue;
            if (fading(windows[w], k)) return std::nullopt;
            frame.under = windows[w].clip;
            break;
        }
        PictureRun* last = runs.empty() ? nullptr : &runs.back();
        // A run's `last` is inclusive, unlike a window's `end`.
        if (last && last->clip == frame.clip && last->fading == frame.fading && last->under == frame.under)
            last->last = k;
        else runs.push_back(frame);
    }
    return runs;
}
}  // namespace velmora::edit
