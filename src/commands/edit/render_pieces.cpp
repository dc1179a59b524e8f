#include "commands/edit/render_pieces.h"

#include <algorithm>
#include <set>

namespace velmora::edit {
namespace {
// The furthest end a piece starting at `start` may have so as to show at most `limit` of the
// spans: spans already shown at `start` count whatever the end; a later one counts once the
// piece reaches its first frame.
int64_t furthest_end(const std::vector<FrameRange>& spans, int64_t start, size_t limit, int64_t frames) {
    size_t shown = 0;
    std::vector<int64_t> later;
    for (const auto& s : spans) {
        if (s.end <= start || s.first >= frames) continue;
        if (s.first <= start) ++shown;
        else later.push_back(s.first);
    }
    if (later.empty()) return frames;
    std::sort(later.begin(), later.end());
    // More already shown than the limit: the piece takes no further span.
    const size_t more = limit > shown ? limit - shown : 0;
    return more < later.size() ? later[more] : frames;
}

bool inside_a_fade(const std::vector<PlacedPicture>& pictures, int64_t k) {
    return std::any_of(pictures.begin(), pictures.end(),
                       [k](const PlacedPicture& p) { return p.first < k && k < p.first + p.fade; });
}
}  // namespace

std::vector<FrameRange> render_pieces(const std::vector<PlacedPicture>& pictures,
                                      const std::vector<FrameRange>& overlays, int64_t frames,
                                      const PieceLimits& limits) {
    std::set<int64_t> cuts;
    std::vector<FrameRange> shown;
    for (const auto& p : pictures) {
        cuts.insert({p.first + p.fade, p.end});
        shown.push_back({p.first, p.end});
    }
    std::vector<FrameRange> pieces;
    for (int64_t start = 0; start < frames;) {
        const int64_t far = std::min(furthest_end(shown, start, limits.pictures, frames),
                                     furthest_end(overlays, start, limits.overlays, frames));
        int64_t end = frames;
        const auto wanted = cuts.lower_bound(start + std::max<int64_t>(limits.min_frames, 1));
        if (wanted != cuts.end() && *wanted < frames && *wanted <= far) {
            end = *wanted;
        } else if (far < frames) {
            // The last cut within the limits, else the last frame no fade spans.
            const auto before = cuts.upper_bound(far);
            end = before != cuts.begin() && *std::prev(before) > start ? *std::prev(before) : far;
            while (end > start + 1 && inside_a_fade(pictures, end)) --end;
            end = std::max(end, start + 1);
        }
        pieces.push_back({start, end});
        start = end;
    }
    return pieces;
}
}  // namespace velmora::edit
