#include "commands/edit/render_plan.h"

#include "commands/edit/filter_pieces.h"
#include "commands/edit/number_text.h"
#include "commands/edit/overlays.h"
#include "commands/edit/picture_runs.h"
#include "core/app_error.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace velmora::edit {
namespace {
constexpr int kFps = 30;

struct Classified {
    std::vector<EditClip> media, mosaics, subtitles, texts;
};

Classified classify(const std::vector<EditClip>& clips, const std::vector<EditTrack>& tracks) {
    const auto muted = muted_tracks(tracks);
    Classified out;
    for (const auto& c : clips) {
        const bool on_muted = muted.count(c.track) > 0;
        if (c.kind == ClipKind::Subtitle) {
            if (!on_muted) out.subtitles.push_back(c);
        } else if (c.kind == ClipKind::Mosaic) {
            out.mosaics.push_back(c);
        } else if (c.kind == ClipKind::Text) {
            if (!on_muted) out.texts.push_back(c);
        } else {
            out.media.push_back(c);
        }
    }
    return out;
}

int32_t even_up(int32_t v) { return (v + 1) & ~1; }

std::string scaling(FrameSize f) {
    const std::string w = std::to_string(f.width), h = std::to_string(f.height);
    return "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
           ":(ow-iw)/2:(oh-ih)/2,setsar=1";
}

// Input i's picture on the output's frame grid from its start, without the label.
std::string video_chain(size_t i, const EditClip& c, double lead, double start, const std::string& scale) {
    const std::string n = std::to_string(i);
    const std::string visible = fixed(visible_length(c), 3);
    std::string chain =
        "[" + n + ":v]trim=duration=" + visible + ",setpts=PTS-STARTPTS,fps=" + std::to_string(kFps) + "," + scale;
    chain += lead > 0 ? ",format=yuva420p,fade=t=in:st=0:d=" + fixed(lead, 3) + ":alpha=1" : ",format=yuv420p";
    return chain + ",setpts=PTS+" + fixed(start, 3) + "/TB";
}

// A picture shows from its start on the timeline until `to`: its end, or later while the clip
// after it fades in over its last frame (the overlay holds a finished input's last frame).
struct Placed {
    size_t clip;
    double lead, from, to;
};

// Every picture on a black canvas as long as the timeline, one overlay per clip while it
// shows: needed where a clip fades in over another.
// `sound` holds each clip's sound chain (or nothing), written after its picture's chain.
void stack_pictures(FilterGraph& graph, const std::vector<EditClip>& media, const std::vector<Placed>& pictures,
                    const std::vector<std::string>& sound, FrameSize frame, const std::string& duration,
                    const std::string& scale) {
    graph.text += "color=black:s=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                  ":d=" + duration + ":r=" + std::to_string(kFps) + "[base];";
    auto picture = pictures.begin();
    for (size_t i = 0; i < media.size(); ++i) {
        if (picture != pictures.end() && picture->clip == i) {
            graph.text +=
                video_chain(i, media[i], picture->lead, picture->from, scale) + "[v" + std::to_string(i) + "];";
            ++picture;
        }
        graph.text += sound[i];
    }
    for (const auto& p : pictures) {
        const std::string label = "b" + std::to_string(p.clip);
        graph.text += "[" + graph.label + "][v" + std::to_string(p.clip) + "]overlay=enable='between(t," +
                      fixed(p.from, 3) + "," + fixed(p.to, 3) + ")'[" + label + "];";
        graph.label = label;
    }
}

// The same frames as the canvas with its overlays, joined one stretch after another: each
// stretch is a clip's frames (its last one held) or black. None when a clip would show in
// two stretches (its picture would have to be decoded twice or held in memory).
std::optional<std::string> join_pictures(const std::vector<EditClip>& media, const std::vector<Placed>& pictures,
                                         FrameSize frame, const std::string& duration, const std::string& scale) {
    std::vector<ShownWindow> windows;
    for (const auto& p : pictures) {
        const auto written = [](double s) { return parse_number(fixed(s, 3)).value_or(s); };
        windows.push_back({p.clip, written(p.from), written(p.to)});
    }
    const auto runs = picture_runs(windows, background_frames(duration, kFps), kFps);
    std::set<size_t> shown;
    for (const auto& r : runs)
        if (r.clip && !shown.insert(*r.clip).second) return std::nullopt;

    std::string text, joined;
    for (size_t r = 0; r < runs.size(); ++r) {
        const PictureRun& run = runs[r];
        const std::string label = "[s" + std::to_string(r) + "]";
        if (run.clip) {
            const auto p =
                std::find_if(pictures.begin(), pictures.end(), [&](const Placed& x) { return x.clip == *run.clip; });
            text += video_chain(p->clip, media[p->clip], p->lead, p->from, scale) +
                    ",tpad=stop=-1:stop_mode=clone,trim=start_pts=" + std::to_string(run.first) +
                    ":end_pts=" + std::to_string(run.last + 1) + ",setpts=PTS-STARTPTS" + label + ";";
        } else {
            text += "color=black:s=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                    ":r=" + std::to_string(kFps) + ",trim=end_frame=" + std::to_string(run.last - run.first + 1) +
                    ",setpts=PTS-STARTPTS" + label + ";";
        }
        joined += label;
    }
    return text + joined + "concat=n=" + std::to_string(runs.size()) + ":v=1:a=0[base];";
}

// Whether two of the audible clips play at the same time.
bool sounds_overlap(const std::vector<EditClip>& media, const std::vector<size_t>& audible) {
    std::vector<std::pair<double, double>> spans;
    for (size_t i : audible) spans.emplace_back(media[i].start_s, end_time(media[i]));
    std::sort(spans.begin(), spans.end());
    double heard_until = -1;
    for (const auto& [from, to] : spans) {
        if (from < heard_until - 0.001) return true;
        heard_until = std::max(heard_until, to);
    }
    return false;
}

// A text directory only when something is drawn with text; without one those lines are left out.
std::optional<PrivateTempDir> text_directory(const Classified& c) {
    if (c.subtitles.empty() && c.texts.empty()) return std::nullopt;
    try {
        return PrivateTempDir(kSubtitleDirPrefix);
    } catch (const AppError&) { return std::nullopt; }
}
}  // namespace

FrameSize output_size(std::string_view aspect, int32_t height) {
    const int32_t base = height >= 1080 ? 1080 : 720;
    FrameSize f{base, base * 16 / 9};
    if (aspect == "16:9") f = {base * 16 / 9, base};
    else if (aspect == "1:1") f = {base, base};
    return {even_up(f.width), even_up(f.height)};
}

namespace {
// Whether p is a clip before c on its track that ends where c starts.
bool abuts(const EditClip& p, const EditClip& c) {
    return &p != &c && p.track == c.track && c.start_s > p.start_s && std::fabs(end_time(p) - c.start_s) < 0.08;
}
}  // namespace

std::vector<double> fade_leads(const std::vector<EditClip>& media) {
    std::vector<double> leads(media.size(), 0.0);
    for (size_t ci = 0; ci < media.size(); ++ci) {
        const EditClip& c = media[ci];
        if (c.transition == "none") continue;
        std::optional<double> before;  // the longest clip ending where c starts
        for (const EditClip& p : media)
            if (abuts(p, c)) before = std::max(before.value_or(0.0), visible_length(p));
        if (!before) continue;
        leads[ci] = std::max(0.1, std::min({c.transition_dur, visible_length(c) - 0.05, *before - 0.05, c.start_s}));
    }
    return leads;
}

std::vector<double> fade_holds(const std::vector<EditClip>& media, const std::vector<double>& leads) {
    std::vector<double> holds(media.size(), 0.0);
    for (size_t pi = 0; pi < media.size(); ++pi)
        for (size_t ci = 0; ci < media.size(); ++ci)
            if (leads[ci] > 0 && abuts(media[pi], media[ci]))
                holds[pi] = std::max(holds[pi], media[ci].start_s + leads[ci] - end_time(media[pi]));
    return holds;
}

std::string output_target(const std::string& dest) {
    const size_t colon = dest.find(':');
    const bool protocol_like = colon != std::string::npos && dest.find('/') > colon;
    return !dest.empty() && (dest.front() == '-' || protocol_like) ? "file:" + dest : dest;
}

RenderPlan plan_render(const std::vector<EditClip>& clips, const std::vector<EditTrack>& tracks,
                       std::string_view aspect, int32_t height, const MediaStore& store, const std::string& output,
                       const SilenceCheck& is_silent, PictureLayout layout) {
    if (clips.empty()) throw AppError::param("timeline is empty");
    const Classified cls = classify(clips, tracks);
    if (cls.media.empty()) throw AppError::param("时间线没有画面可导出");
    const auto muted = muted_tracks(tracks);
    const FrameSize frame = output_size(aspect, height);

    RenderPlan plan;
    plan.duration = 0.1;
    for (const auto& c : cls.media) plan.duration = std::max(plan.duration, end_time(c));
    const auto leads = fade_leads(cls.media);
    const auto holds = fade_holds(cls.media, leads);

    plan.args = {"-y"};
    for (const auto& c : cls.media) add_input(plan.args, store, c);

    FilterGraph graph;
    const std::string scale = scaling(frame), duration = fixed(plan.duration, 3);
    std::vector<Placed> pictures;
    std::vector<std::string> sound(cls.media.size());
    std::vector<size_t> audible;
    for (size_t i = 0; i < cls.media.size(); ++i) {
        const EditClip& c = cls.media[i];
        if (c.kind != ClipKind::Audio) pictures.push_back({i, leads[i], c.start_s, end_time(c) + holds[i]});
        // A silent file has no sound stream for the chain to take; ffmpeg would refuse the graph.
        if (c.muted == 0 && muted.count(c.track) == 0 && !is_silent(c)) {
            sound[i] = audio_chain(i, c, 44100, delay_ms(c.start_s));
            audible.push_back(i);
        }
    }
    // Stacking copies every frame of the canvas once per clip; joining copies each frame once.
    // Where sounds overlap, the mixer's result depends on the pace at which the pictures are
    // read, so those timelines keep the stacked layout and sound exactly as before.
    const bool fades = std::any_of(leads.begin(), leads.end(), [](double lead) { return lead > 0; });
    const auto joined = fades || sounds_overlap(cls.media, audible) || layout == PictureLayout::Stacked
                            ? std::nullopt
                            : join_pictures(cls.media, pictures, frame, duration, scale);
    if (joined) {
        graph.text += *joined;
        for (const auto& chain : sound) graph.text += chain;
    } else {
        stack_pictures(graph, cls.media, pictures, sound, frame, duration, scale);
    }

    add_mosaics(graph, cls.mosaics, frame.width, frame.height);
    plan.text_dir = text_directory(cls);
    const std::filesystem::path* dir = plan.text_dir ? &plan.text_dir->path() : nullptr;
    uint64_t lines = add_subtitles(graph, dir, cls.subtitles, frame.height, 0);
    add_text_clips(graph, dir, cls.texts, frame.height, lines);

    graph.text += "[" + graph.label + "]null[vo]";
    if (!audible.empty()) graph.text += ";" + audio_mix(audible);

    plan.args.insert(plan.args.end(), {"-filter_complex", graph.text, "-map", "[vo]"});
    if (audible.empty()) plan.args.push_back("-an");
    else plan.args.insert(plan.args.end(), {"-map", "[ao]", "-c:a", "aac"});
    plan.args.insert(plan.args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-progress",
                                       "pipe:1", "-nostats", "-f", "mp4", output_target(output)});
    return plan;
}
}  // namespace velmora::edit
