#include "commands/edit/picture_layouts.h"

#include "commands/edit/number_text.h"
#include "commands/edit/picture_runs.h"

#include <algorithm>
#include <map>

namespace velmora::edit {
namespace {
std::string scaling(FrameSize f) {
    const std::string w = std::to_string(f.width), h = std::to_string(f.height);
    return "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
           ":(ow-iw)/2:(oh-ih)/2,setsar=1";
}

// A black picture of the output's size, without end.
std::string black(FrameSize f) {
    return "color=black:s=" + std::to_string(f.width) + "x" + std::to_string(f.height) +
           ":r=" + std::to_string(kFrameRate);
}

// Moves a time stamp on by `first` frames.
std::string plus(int64_t first) { return first > 0 ? "+" + std::to_string(first) : ""; }

// Fades a picture in over its first `lead` seconds, its time stamps counting from its in point.
std::string fade_in(const PlacedPicture& p) {
    return "format=yuva420p,fade=t=in:st=0:d=" + fixed(p.lead, 3) + ":alpha=1";
}

// Input i's picture on the output's frame grid from its start, without the label. The
// input's time stamps count from the clip's in point wherever its file is opened, so each
// output frame takes the same source frame in a piece as in the whole render: the last one
// that falls on it or before. Opened at its in point, its first frame also fills the output
// frames before it; opened further on, it starts at a key frame before the piece needs it.
// With `faded`, its fade is drawn here, else left to the frames that show it.
std::string video_chain(const PlacedPicture& p, const EditClip& c, FrameSize frame, bool faded) {
    const std::string n = std::to_string(p.input);
    const std::string visible = fixed(visible_length(c) + p.handle, 3);
    std::string chain = "[" + n + ":v]trim=end=" + visible + ",fps=" + std::to_string(kFrameRate) +
                        (p.skip_ms == 0 ? ":start_time=0" : "") + "," + scaling(frame);
    chain += faded && p.lead > 0 ? "," + fade_in(p) : ",format=yuv420p";
    // Counted in frames, so the clip's first frame lands exactly on its first output frame.
    return chain + ",setpts=PTS+" + std::to_string(p.first);
}

// The runs each clip's picture shows in, by clip; none when a picture's runs are not consecutive.
std::optional<std::map<size_t, std::vector<size_t>>> runs_by_clip(const std::vector<PictureRun>& runs) {
    std::map<size_t, std::vector<size_t>> uses;
    for (size_t r = 0; r < runs.size(); ++r)
        for (const auto& clip : {runs[r].clip, runs[r].under})
            if (clip) uses[*clip].push_back(r);
    for (const auto& [clip, used] : uses)
        if (used.back() - used.front() + 1 != used.size()) return std::nullopt;
    return uses;
}
}  // namespace

void stack_pictures(FilterGraph& graph, const std::vector<EditClip>& media, const std::vector<PlacedPicture>& pictures,
                    const std::vector<std::string>& sound, FrameSize frame, FrameRange frames) {
    graph.text += black(frame) + ",trim=end_frame=" + std::to_string(frames.end - frames.first) +
                  (frames.first > 0 ? ",setpts=PTS" + plus(frames.first) : "") + "[base];";
    auto picture = pictures.begin();
    for (size_t i = 0; i < media.size(); ++i) {
        if (picture != pictures.end() && picture->clip == i) {
            // Cut where the frames end: an overlay goes on while either of its pictures does.
            graph.text += video_chain(*picture, media[i], frame, true) + ",trim=end_pts=" + std::to_string(frames.end) +
                          "[v" + std::to_string(i) + "];";
            ++picture;
        }
        graph.text += sound[i];
    }
    for (const auto& p : pictures) {
        const std::string label = "b" + std::to_string(p.clip);
        // Half a frame either side of the frames it shows: a frame time computed in floating
        // point never falls on the boundary.
        const auto edge = [](int64_t frame) { return fixed((static_cast<double>(frame) - 0.5) / kFrameRate, 4); };
        graph.text += "[" + graph.label + "][v" + std::to_string(p.clip) + "]overlay=enable='between(t," +
                      edge(p.first) + "," + edge(p.end) + ")'[" + label + "];";
        graph.label = label;
    }
}

std::optional<std::string> join_pictures(const std::vector<EditClip>& media, const std::vector<PlacedPicture>& pictures,
                                         FrameSize frame, FrameRange frames) {
    std::vector<ShownWindow> windows;
    for (const auto& p : pictures) windows.push_back({p.clip, p.first, p.end, p.fade});
    const auto runs = picture_runs(windows, frames.first, frames.end);
    if (!runs) return std::nullopt;
    const auto uses = runs_by_clip(*runs);
    if (!uses) return std::nullopt;

    // Each picture once, its last frame held, split into one branch per run it shows in. Only
    // the frames of its fade carry a transparency: the rest go through as they are decoded.
    const auto branch = [](size_t clip, size_t k) {
        return "[j" + std::to_string(clip) + "_" + std::to_string(k) + "]";
    };
    const auto placed = [&](size_t clip) {
        return *std::find_if(pictures.begin(), pictures.end(), [&](const PlacedPicture& x) { return x.clip == clip; });
    };
    std::string text;
    for (const auto& [clip, used] : *uses) {
        text += video_chain(placed(clip), media[clip], frame, false) + ",tpad=stop=-1:stop_mode=clone";
        if (used.size() > 1) text += ",split=" + std::to_string(used.size());
        for (size_t k = 0; k < used.size(); ++k) text += branch(clip, k);
        text += ";";
    }
    // A run's frames from one clip's next branch, or black, counted from 0; `fading`, the
    // clip's fade is drawn on them, timed from its first frame as the whole clip's would be.
    std::map<size_t, size_t> handed_out;
    const auto frames_of = [&](const std::optional<size_t>& clip, const PictureRun& run, bool fading) {
        std::string cut = clip ? branch(*clip, handed_out[*clip]++) + "trim=start_pts=" + std::to_string(run.first) +
                                     ":end_pts=" + std::to_string(run.last + 1)
                               : black(frame) + ",trim=end_frame=" + std::to_string(run.last - run.first + 1);
        if (clip && fading) {
            const PlacedPicture p = placed(*clip);
            cut += ",setpts=PTS-" + std::to_string(p.first) + "," + fade_in(p);
        }
        return cut + ",setpts=PTS-STARTPTS";
    };
    std::string joined;
    for (size_t r = 0; r < runs->size(); ++r) {
        const PictureRun& run = (*runs)[r];
        const std::string n = std::to_string(r), label = "[s" + n + "]";
        if (run.fading)
            text += frames_of(run.under, run, false) + "[u" + n + "];" + frames_of(run.clip, run, true) + "[o" + n +
                    "];[u" + n + "][o" + n + "]overlay" + label + ";";
        else text += frames_of(run.clip, run, false) + label + ";";
        joined += label;
    }
    // Each frame is stamped with its number, in frames: concat would give a run of one frame
    // no duration, and the next frame the same time.
    return text + joined + "concat=n=" + std::to_string(runs->size()) + ":v=1:a=0,settb=1/" +
           std::to_string(kFrameRate) + ",setpts=N" + plus(frames.first) + "[base];";
}
}  // namespace velmora::edit
