#include "commands/edit/render_plan.h"

#include "commands/edit/filter_pieces.h"
#include "commands/edit/number_text.h"
#include "commands/edit/overlays.h"
#include "commands/edit/picture_layouts.h"
#include "core/app_error.h"

#include <algorithm>
#include <cmath>

namespace velmora::edit {
namespace {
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
    // As long as the editor's clock: an overlay past the last picture is drawn over black,
    // as in a gap between clips, rather than cut off with the picture.
    plan.duration = 0.1;
    for (const auto& c : clips) plan.duration = std::max(plan.duration, end_time(c));
    const auto leads = fade_leads(cls.media);
    const auto holds = fade_holds(cls.media, leads);

    plan.args = {"-y"};
    for (const auto& c : cls.media) add_input(plan.args, store, c);

    FilterGraph graph;
    const std::string duration = fixed(plan.duration, 3);
    std::vector<PlacedPicture> pictures;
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
    // Stacking copies every frame of the canvas once per clip; joining copies each frame once,
    // twice where a fade blends two. Where sounds overlap, the mixer's result depends on the
    // pace at which the pictures are read, so those timelines keep the stacked layout and
    // sound exactly as before.
    const auto joined = sounds_overlap(cls.media, audible) || layout == PictureLayout::Stacked
                            ? std::nullopt
                            : join_pictures(cls.media, pictures, frame, duration);
    if (joined) {
        graph.text += *joined;
        for (const auto& chain : sound) graph.text += chain;
    } else {
        stack_pictures(graph, cls.media, pictures, sound, frame, duration);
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
