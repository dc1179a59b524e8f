#include "commands/edit/render_plan.h"

#include "commands/edit/filter_pieces.h"
#include "commands/edit/number_text.h"
#include "commands/edit/overlays.h"
#include "commands/edit/picture_layouts.h"
#include "commands/edit/picture_runs.h"
#include "commands/edit/render_failure.h"
#include "commands/edit/render_pieces.h"
#include "core/app_error.h"
#include "media/probe_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace velmora::edit {
namespace {
constexpr int kSampleRate = 44100;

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

// The frames each mosaic, subtitle and text clip is drawn on.
std::vector<FrameRange> overlay_spans(const Classified& c) {
    std::vector<FrameRange> spans;
    for (const auto* kind : {&c.mosaics, &c.subtitles, &c.texts})
        for (const auto& clip : *kind) spans.push_back({frame_at(clip.start_s), frame_at(end_time(clip))});
    return spans;
}

// A text directory only when something is drawn with text; without one those lines are left out.
std::optional<PrivateTempDir> text_directory(const Classified& c) {
    if (c.subtitles.empty() && c.texts.empty()) return std::nullopt;
    try {
        return PrivateTempDir(kSubtitleDirPrefix);
    } catch (const AppError&) { return std::nullopt; }
}
}  // namespace

size_t render_threads() { return std::clamp<size_t>(media::usable_cpus(), 1, kMaxRenderThreads); }

size_t lookahead_threads(size_t threads) { return std::max<size_t>(1, (threads + 1) / 2); }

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

PlacedPicture placed(size_t i, const EditClip& c, double lead, double hold) {
    // A fade counts as running up to the frame after its length falls on (a frame at its very
    // end may still blend); while a fade runs over a picture, the picture stays, up to the
    // frame after the one where the fade's length ends: never short of the fading frames,
    // however the two times round.
    const double half = 0.5 / kFrameRate;
    const int64_t end = hold > 0 ? frame_at(end_time(c) + hold) + 1 : frame_at(end_time(c));
    // The source's frames past the out point, as many as the hold needs and the source has.
    const double after_out = c.out_s ? c.src_duration - *c.out_s : 0;
    const double handle = std::clamp(after_out, 0.0, hold);
    return {i, frame_at(c.start_s), end, lead > 0 ? frame_at(lead + half) : 0, lead, handle};
}

// A clip's sound starts at the time of the frame its picture starts on.
int64_t sound_delay(const EditClip& c, int sample_rate) { return frame_samples(frame_at(c.start_s), sample_rate); }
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

namespace {
// What every step of a render shares.
struct Render {
    Classified cls;
    FrameSize frame;
    std::vector<PlacedPicture> pictures;
    bool join = false;
    const std::filesystem::path* text_dir = nullptr;
};

// The pictures of frames `range` with their overlays, as "[vo]", stamped from 0 (for a
// piece) or from the range's first frame (for the whole render). `pictures` are those shown
// there; `sound` holds each media clip's sound chain, or nothing.
std::string picture_graph(const Render& r, const std::vector<PlacedPicture>& pictures,
                          const std::vector<std::string>& sound, FrameRange range) {
    FilterGraph graph;
    graph.first_frame = range.first;
    graph.end_frame = range.end;
    const auto joined = r.join ? join_pictures(r.cls.media, pictures, r.frame, range) : std::nullopt;
    if (joined) {
        graph.text += *joined;
        for (const auto& chain : sound) graph.text += chain;
    } else {
        stack_pictures(graph, r.cls.media, pictures, sound, r.frame, range);
    }
    add_mosaics(graph, r.cls.mosaics, r.frame.width, r.frame.height);
    uint64_t lines = add_subtitles(graph, r.text_dir, r.cls.subtitles, r.frame.height, 0);
    add_text_clips(graph, r.text_dir, r.cls.texts, r.frame.height, lines);
    // The overlays are drawn at the timeline's times; a piece's file starts at 0.
    return graph.text + "[" + graph.label + "]" + (range.first > 0 ? "setpts=PTS-STARTPTS" : "null") + "[vo]";
}

const std::vector<std::string> kProgress = {"-progress", "pipe:1", "-nostats"};

void append(std::vector<std::string>& args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
}

// A step's set-up, opening `inputs` picture files, as a share of its weight.
void set_up(RenderStep& step, size_t inputs) {
    step.inputs = inputs;
    step.setup = static_cast<double>(inputs) * kSetupPerInput;
    step.weight += step.setup;
}

// The start of every step's command line: its filter threads bounded as the encoder's are.
std::vector<std::string> command_start() {
    return {"-y", "-loglevel", kLogLevel, "-filter_complex_threads", std::to_string(render_threads())};
}

std::vector<std::string> picture_codec() {
    const size_t threads = render_threads();
    return {"-c:v",         "libx264",
            "-threads",     std::to_string(threads),
            "-x264-params", "lookahead-threads=" + std::to_string(lookahead_threads(threads)),
            "-pix_fmt",     "yuv420p"};
}

// The sound of the whole timeline alone, as long as the timeline, into `file`.
RenderStep sound_step(const Render& r, const MediaStore& store, const std::vector<size_t>& audible, double duration,
                      const std::filesystem::path& file) {
    RenderStep step{command_start(), duration, duration * 0.05};
    std::string graph;
    std::vector<size_t> inputs;
    for (size_t i : audible) {
        const EditClip& c = r.cls.media[i];
        add_input(step.args, store, c);
        inputs.push_back(inputs.size());
        graph += audio_chain(inputs.back(), c, kSampleRate, sound_delay(c, kSampleRate));
    }
    // Uncompressed, so that the sound is encoded once, as a render in one piece encodes it.
    append(step.args, {"-filter_complex", graph + audio_mix(inputs, duration), "-map", "[ao]", "-c:a", "pcm_f32le"});
    append(step.args, kProgress);
    append(step.args, {"-f", "wav", file.string()});
    return step;
}

// How far before the first frame a piece needs, a picture's file is opened: ffmpeg starts
// decoding at the key frame before that point, and the frame shown first may lie a little
// before it (up to a source frame, more with reordered frames).
constexpr double kSeekMargin = 0.2;

// The pictures shown in frames `range`, numbered as the inputs of a command of their own,
// each opened where the range starts to need it.
std::vector<PlacedPicture> shown_in(const std::vector<PlacedPicture>& pictures, FrameRange range) {
    std::vector<PlacedPicture> shown;
    for (PlacedPicture p : pictures) {
        if (p.first >= range.end || p.end <= range.first) continue;
        p.input = shown.size();
        const double needed = static_cast<double>(range.first - p.first) / kFrameRate - kSeekMargin;
        p.skip_ms = std::max<int64_t>(0, static_cast<int64_t>(std::floor(needed * 1000)));
        shown.push_back(p);
    }
    return shown;
}

// The pictures of one piece, with only the clips shown there as inputs, into `file`.
RenderStep piece_step(const Render& r, const MediaStore& store, FrameRange range, const std::filesystem::path& file) {
    const double seconds = static_cast<double>(range.end - range.first) / kFrameRate;
    RenderStep step{command_start(), seconds, seconds};
    const auto shown = shown_in(r.pictures, range);
    set_up(step, shown.size());
    for (const auto& p : shown) add_input(step.args, store, r.cls.media[p.clip], p.skip_ms);
    const std::vector<std::string> no_sound(r.cls.media.size());
    append(step.args, {"-filter_complex", picture_graph(r, shown, no_sound, range), "-map", "[vo]", "-an"});
    append(step.args, picture_codec());
    append(step.args, kProgress);
    append(step.args, {"-f", "mp4", file.string()});
    return step;
}

// A list of the pieces' files for ffmpeg's concat reader; the names are this program's own.
// Each piece is said to last exactly its frames: else the reader takes the file's length,
// which MP4 keeps in whole milliseconds rounded up, and each piece would start up to a
// millisecond late, the joined file growing longer than its frames.
std::filesystem::path write_piece_list(const std::filesystem::path& dir,
                                       const std::vector<std::filesystem::path>& files,
                                       const std::vector<FrameRange>& pieces) {
    const auto list = dir / "pieces.txt";
    std::ofstream out(list);
    for (size_t i = 0; i < files.size(); ++i)
        out << "file '" << files[i].string() << "'\nduration "
            << fixed(static_cast<double>(pieces[i].end - pieces[i].first) / kFrameRate, 6) << "\n";
    if (!out.flush()) throw AppError("E_IO", "cannot write the list of a render's pieces in " + dir.string());
    return list;
}
}  // namespace

RenderPlan plan_render(const std::vector<EditClip>& clips, const std::vector<EditTrack>& tracks,
                       std::string_view aspect, int32_t height, const MediaStore& store, const std::string& output,
                       const SilenceCheck& is_silent, PictureLayout layout, double piece_seconds) {
    if (clips.empty()) throw AppError::param("timeline is empty");
    Render r;
    r.cls = classify(clips, tracks);
    if (r.cls.media.empty()) throw AppError::param("时间线没有画面可导出");
    const auto& media = r.cls.media;
    const auto muted = muted_tracks(tracks);
    r.frame = output_size(aspect, height);

    RenderPlan plan;
    // As long as the editor's clock: an overlay past the last picture is drawn over black,
    // as in a gap between clips, rather than cut off with the picture.
    plan.duration = 0.1;
    for (const auto& c : clips) plan.duration = std::max(plan.duration, end_time(c));
    const auto leads = fade_leads(media);
    const auto holds = fade_holds(media, leads);

    std::vector<std::string> sound(media.size());
    std::vector<size_t> audible;
    for (size_t i = 0; i < media.size(); ++i) {
        const EditClip& c = media[i];
        if (c.kind != ClipKind::Audio) r.pictures.push_back(placed(i, c, leads[i], holds[i]));
        // A silent file has no sound stream for the chain to take; ffmpeg would refuse the graph.
        if (c.muted == 0 && muted.count(c.track) == 0 && !is_silent(c)) {
            sound[i] = audio_chain(i, c, kSampleRate, sound_delay(c, kSampleRate));
            audible.push_back(i);
        }
    }
    // The frames up to the one the timeline's end falls on, as a picture ending there shows.
    const int64_t frames = frame_at(plan.duration);
    const auto pieces = render_pieces(r.pictures, overlay_spans(r.cls), frames,
                                      {frame_at(piece_seconds), kPiecePictures, kPieceOverlays});
    // Each piece joins its pictures where it can and stacks them where it cannot.
    const bool joinable = layout != PictureLayout::Stacked;
    // Stacking copies every frame of the canvas once per clip; joining copies each frame once,
    // twice where a fade blends two. Where sounds overlap, the mixer's result depends on the
    // pace at which the pictures are read, so a render in one piece keeps the stacked layout
    // and sound exactly as before; pieces make their sound apart from the pictures.
    r.join = joinable && (pieces.size() > 1 || !sounds_overlap(media, audible));
    plan.text_dir = text_directory(r.cls);
    r.text_dir = plan.text_dir ? &plan.text_dir->path() : nullptr;
    if (pieces.size() == 1) {
        RenderStep step{command_start(), plan.duration, plan.duration};
        set_up(step, r.pictures.size());
        for (const auto& c : media) add_input(step.args, store, c);
        std::string graph = picture_graph(r, r.pictures, sound, pieces.front());
        // The sound lasts as long as the picture, overlays past the last clip included.
        if (!audible.empty()) graph += ";" + audio_mix(audible, plan.duration);
        append(step.args, {"-filter_complex", graph, "-map", "[vo]"});
        if (audible.empty()) step.args.push_back("-an");
        else append(step.args, {"-map", "[ao]", "-c:a", "aac"});
        append(step.args, picture_codec());
        append(step.args, {"-movflags", "+faststart"});
        append(step.args, kProgress);
        append(step.args, {"-f", "mp4", output_target(output)});
        plan.steps.push_back(std::move(step));
        return plan;
    }

    plan.work_dir.emplace(kRenderDirPrefix);
    const auto& dir = plan.work_dir->path();
    const auto sound_file = dir / "sound.wav";
    if (!audible.empty()) plan.steps.push_back(sound_step(r, store, audible, plan.duration, sound_file));
    std::vector<std::filesystem::path> files;
    for (const auto& piece : pieces) {
        files.push_back(dir / ("piece" + std::to_string(files.size()) + ".mp4"));
        plan.steps.push_back(piece_step(r, store, piece, files.back()));
    }
    RenderStep join{{"-y", "-loglevel", kLogLevel, "-f", "concat", "-safe", "0", "-i",
                     write_piece_list(dir, files, pieces).string()},
                    plan.duration,
                    plan.duration * 0.02};
    if (audible.empty()) append(join.args, {"-c", "copy"});
    else append(join.args, {"-i", sound_file.string(), "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac"});
    append(join.args, {"-movflags", "+faststart"});
    append(join.args, kProgress);
    append(join.args, {"-f", "mp4", output_target(output)});
    plan.steps.push_back(std::move(join));
    return plan;
}
}  // namespace velmora::edit
