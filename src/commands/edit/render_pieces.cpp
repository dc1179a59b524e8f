#include "commands/edit/render_pieces.h"

#include <set>

namespace velmora::edit {
std::vector<FrameRange> render_pieces(const std::vector<PlacedPicture>& pictures, int64_t frames, int64_t min_frames) {
    std::set<int64_t> cuts;
    for (const auto& p : pictures) cuts.insert({p.first + p.fade, p.end});
    std::vector<FrameRange> pieces{{0, frames}};
    for (auto cut = cuts.lower_bound(min_frames); cut != cuts.end() && *cut < frames;
         cut = cuts.lower_bound(*cut + min_frames)) {
        pieces.back().end = *cut;
        pieces.push_back({*cut, frames});
    }
    return pieces;
}
}  // namespace velmora::edit
