// Rendering a 60 s 720p timeline of 12 clips through edit_export, side by side with a
// hand-written single ffmpeg command giving the same frames with the same encoder settings:
// once a plain concatenation, once with a fade into every clip but the first and a line of
// text over the whole timeline. Each iteration runs both sides in alternating order; the
// ratios (min / median / max) are of the two times within each iteration, ours ÷ reference.
// Beside the times, the peak resident memory of the ffmpeg processes of each side. Afterwards
// the two files are compared picture by picture: how many each has, how many are identical,
// and the PSNR of the others, so that "the same frames" is shown. The render goes to a folder
// of its own: exports into the data directory are refused.
#include "app/dispatcher.h"
#include "command_table.h"
#include "commands/edit/fonts.h"
#include "commands/edit/render_plan.h"
#include "db/ids.h"
#include "startup.h"
#include "support/child_memory.h"
#include "support/generated_take.h"
#include "support/side_by_side.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <sched.h>

namespace velmora {

namespace fs = std::filesystem;
using generated::run_ffmpeg;

namespace {
const int kClips = bench::sized(12, 2);
const double kClipSeconds = bench::sized(5.0, 1.0);
constexpr double kFadeSeconds = 0.5;
constexpr double kTextSize = 0.06;  // of the frame's height
constexpr const char* kText = "Velmora";
constexpr const char* kFont = "sans";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The number of pictures in a video file, counted from its packets without decoding them.
size_t picture_count(const fs::path& file) {
    const std::string packets =
        run_ffmpeg({"-v", "error", "-i", file.string(), "-map", "0:v:0", "-c", "copy", "-f", "framecrc", "-"});
    size_t count = 0;
    for (size_t at = 0; at < packets.size(); at = packets.find('\n', at) + 1) {
        if (packets[at] != '#') ++count;
        if (packets.find('\n', at) == std::string::npos) break;
    }
    return count;
}

// How close two videos' pictures are: how many pictures each has (psnr pairs a shorter one's
// last picture with every further picture of the longer), how many pairs are identical, and
// the PSNR in dB of the others (their minimum and average).
struct Likeness {
    size_t frames_a = 0, frames_b = 0, compared = 0, identical = 0;
    double min = std::numeric_limits<double>::infinity(), average = std::numeric_limits<double>::infinity();
};

Likeness psnr(const fs::path& a, const fs::path& b, const fs::path& stats) {
    run_ffmpeg({"-v", "error", "-i", a.string(), "-i", b.string(), "-lavfi",
                "[0:v][1:v]psnr=stats_file='" + stats.string() + "'", "-f", "null", "-"});
    // One line per frame: "n:1 mse_avg:... psnr_avg:40.12 ..." ("inf" where identical).
    Likeness out{picture_count(a), picture_count(b)};
    double sum = 0;
    std::ifstream in(stats);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("psnr_avg:");
        if (at == std::string::npos) continue;
        ++out.compared;
        const double db = std::strtod(line.c_str() + at + 9, nullptr);
        if (std::isinf(db)) {
            ++out.identical;
            continue;
        }
        out.min = std::min(out.min, db);
        sum += db;
    }
    if (out.compared == 0) throw std::runtime_error("psnr compared no frames");
    if (out.compared > out.identical) out.average = sum / static_cast<double>(out.compared - out.identical);
    return out;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Twelve 5 s 1280×720 clips with sound, each a little different, in the media directory.
std::vector<std::string> make_clips(const fs::path& media_root) {
    fs::create_directories(media_root / "bench");
    std::vector<std::string> out;
    for (int i = 0; i < kClips; ++i) {
        const std::string rel = "bench/clip" + std::to_string(i) + ".mp4";
        generated::make_take(
            {generated::test_pattern("1280x720", "30", kClipSeconds, i * 30), 300 + 50 * i, kClipSeconds},
            media_root / rel);
        out.push_back(rel);
    }
    return out;
}

// A hand-written ffmpeg command that an edit_export is measured against: what it is, as the
// figures name it, its arguments, and the file it writes in the renders folder.
struct Reference {
    std::string name;
    std::vector<std::string> args;
    std::string file;
};

// One data directory with the clips and a project, shared by the benchmarks; the renders go
// to a folder outside it.
struct Stand {
    TempDir data, renders;
    States states = startup::setup(data.path(), {.resume_tasks = false});
    Dispatcher dispatcher{states, all_commands()};
    fs::path root = states.app->media_store->root();
    std::vector<std::string> clips = make_clips(root);
    std::string project = make_project("16:9");

    std::string make_project(const std::string& aspect) {
        const std::string id = db::new_id();
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO project (id, title, aspect_ratio, media_root, created_at, updated_at) "
                             "VALUES (?, 'Bench', ?, '', 1, 1)");
        st.bind(1, id);
        st.bind(2, aspect);
        st.exec();
        return id;
    }

    // The clips one after another on the first track, each joined to the one before by `transition`.
    Json timeline(const std::string& transition) const {
        Json out = Json::array();
        for (int i = 0; i < kClips; ++i)
            out.push_back({{"take_id", ""},
                           {"file_path", clips[static_cast<size_t>(i)]},
                           {"duration_s", kClipSeconds},
                           {"track", 0},
                           {"start_s", i * kClipSeconds},
                           {"in_s", 0},
                           {"transition", transition},
                           {"transition_dur", kFadeSeconds}});
        return out;
    }

    // The hand-written command's inputs: every clip, in order.
    std::vector<std::string> inputs() const {
        std::vector<std::string> args = {"-y"};
        for (const auto& clip : clips) args.insert(args.end(), {"-i", (root / clip).string()});
        return args;
    }

    // The hand-written command named `name`: the inputs, the graph ending in [v] and [a], the
    // encoder settings, writing `output`.
    Reference command(const std::string& name, const std::string& graph, const std::string& output) const {
        auto args = inputs();
        args.insert(args.end(),
                    {"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:a", "aac", "-c:v", "libx264",
                     "-pix_fmt", "yuv420p", "-movflags", "+faststart", (renders / output).string()});
        return {name, std::move(args), output};
    }
};

Stand& stand() {
    static Stand shared;
    return shared;
}

// Times the timeline saved as `clips` in `project` through edit_export at `height` against
// `reference`, then compares their frames.
void time_against(benchmark::State& state, const std::string& title, const std::string& project, const Json& clips,
                  int height, const Reference& reference) {
    Stand& s = stand();
    const Outcome saved =
        s.dispatcher.run("edit_save", {{"projectId", project}, {"clips", clips}, {"tracks", Json::array()}});
    if (saved.kind != Outcome::Kind::Resolved) return state.SkipWithError(saved.body.c_str());
    const Json export_args = {
        {"projectId", project}, {"destPath", (s.renders / "timeline.mp4").string()}, {"height", height}};

    // The two runs swap places every iteration, so that a change in the machine's load
    // during the run weighs on both alike.
    std::vector<double> timeline_times, reference_times;
    bool timeline_first = true;
    bench::ChildMemory memory;
    long long timeline_peak = 0, reference_peak = 0;
    for (auto _ : state) {
        double timeline_s = 0, reference_s = 0;
        for (int turn = 0; turn < 2; ++turn) {
            memory.take_peak_bytes();
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == timeline_first) {
                const Outcome rendered = s.dispatcher.run("edit_export", export_args);
                timeline_s = seconds_since(start);
                timeline_peak = std::max(timeline_peak, memory.take_peak_bytes());
                if (rendered.kind != Outcome::Kind::Resolved) return state.SkipWithError(rendered.body.c_str());
            } else {
                run_ffmpeg(reference.args);
                reference_s = seconds_since(start);
                reference_peak = std::max(reference_peak, memory.take_peak_bytes());
            }
        }
        timeline_first = !timeline_first;
        state.SetIterationTime(timeline_s);
        timeline_times.push_back(timeline_s);
        reference_times.push_back(reference_s);
    }
    const auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    const double n = static_cast<double>(state.iterations());
    state.counters["timeline_s"] = sum(timeline_times) / n;
    state.counters["reference_s"] = sum(reference_times) / n;
    state.counters["ffmpeg_peak_rss_mb"] = static_cast<double>(timeline_peak) / (1 << 20);
    state.counters["reference_peak_rss_mb"] = static_cast<double>(reference_peak) / (1 << 20);
    const auto r = bench::ratios(timeline_times, reference_times);
    bench::count_ratios(state, r);
    std::printf("%s, time (load %s):\n%s", title.c_str(), bench::load_average().c_str(),
                bench::ratio_line("edit_export", reference.name, r).c_str());
    std::printf("%s: ffmpeg's peak resident memory: edit_export %s, %s %s\n", title.c_str(),
                bench::megabytes(timeline_peak).c_str(), reference.name.c_str(),
                bench::megabytes(reference_peak).c_str());
    const Likeness same =
        psnr(s.renders / "timeline.mp4", s.renders / reference.file, s.renders / (reference.file + ".psnr"));
    state.counters["identical_frames"] = static_cast<double>(same.identical);
    state.counters["psnr_min_db"] = same.min;
    state.counters["psnr_average_db"] = same.average;
    std::printf("%s: pictures: edit_export %zu, %s %zu; of %zu compared, %zu identical", title.c_str(), same.frames_a,
                reference.name.c_str(), same.frames_b, same.compared, same.identical);
    if (same.identical < same.compared)
        std::printf(", the others' PSNR min %.2f dB, average %.2f dB", same.min, same.average);
    std::printf("\n");
}

void BM_TimelineVersusHandWrittenConcat(benchmark::State& state) {
    // Pictures and sounds joined apart: joined together, every picture after a clip whose
    // sound runs a little longer (the encoder's last audio frame) would come late.
    std::string pictures, sounds;
    for (int i = 0; i < kClips; ++i) {
        pictures += "[" + std::to_string(i) + ":v]";
        sounds += "[" + std::to_string(i) + ":a]";
    }
    const std::string n = std::to_string(kClips);
    const std::string graph = pictures + "concat=n=" + n + ":v=1:a=0[v];" + sounds + "concat=n=" + n + ":v=0:a=1[a]";
    time_against(state, "concatenation", stand().project, stand().timeline("none"), 720,
                 stand().command("the hand-written command", graph, "concat.mp4"));
}

// The frames the timeline gives, written by hand: each clip from its own start, its first
// frames fading in (alpha) over the last frame of the clip before, held meanwhile; the
// stretches joined one after another; the text centred over everything in the text clip's
// font and size. A fade lasts its length and the half frame after it, as the render counts
// it (the frame at its very end is opaque: the same either way). xfade would not do: it
// blends in another colour space and gives other frames everywhere. The joined stretches are
// numbered frame by frame at 30 a second: concat hands its frames on in microseconds, and
// numbered in those the whole minute would last under two milliseconds, of which the encoder's
// constant frame rate keeps three frames.
void BM_FadesAndTextVersusHandWrittenCommand(benchmark::State& state) {
    const auto font = edit::text_fontfile(kFont);
    if (!font) return state.SkipWithError("no font installed");
    const std::string fade = number(kFadeSeconds);
    const long clip_frames = std::lround(kClipSeconds * 30), fade_frames = std::lround(kFadeSeconds * 30) + 1;
    std::string graph, joined, sounds;
    for (int i = 0; i < kClips; ++i) {
        const std::string n = std::to_string(i), previous = std::to_string(i - 1);
        const bool first = i == 0, last = i + 1 == kClips;
        // Each clip's frames: its fading start, the rest, and its last frame for the next fade.
        graph += "[" + n + ":v]settb=1/30,split=" + std::to_string(3 - first - last) + (first ? "" : "[in" + n + "]") +
                 "[body" + n + "]" + (last ? "" : "[end" + n + "]") + ";";
        if (!first)
            graph += "[in" + n + "]trim=end_frame=" + std::to_string(fade_frames) +
                     ",format=yuva420p,fade=t=in:st=0:d=" + fade + ":alpha=1[top" + n + "];[held" + previous + "][top" +
                     n + "]overlay[blend" + n + "];";
        if (!last)
            graph += "[end" + n + "]trim=start_frame=" + std::to_string(clip_frames - 1) +
                     ",setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop=" + std::to_string(fade_frames - 1) + "[held" + n +
                     "];";
        graph += "[body" + n + "]trim=start_frame=" + std::to_string(first ? 0 : fade_frames) + "[rest" + n + "];";
        joined += (first ? "" : "[blend" + n + "]") + "[rest" + n + "]";
        sounds += "[" + n + ":a]";
    }
    const long size = std::lround(kTextSize * 720);
    graph += joined + "concat=n=" + std::to_string(2 * kClips - 1) +
             ":v=1:a=0,settb=1/30,setpts=N,drawtext=fontfile='" + *font + "':text=" + kText +
             ":fontcolor=white:fontsize=" + std::to_string(size) +
             ":borderw=3:bordercolor=black@0.9:x=(w-text_w)/2:y=h*0.5-text_h/2[v];" + sounds +
             "concat=n=" + std::to_string(kClips) + ":v=0:a=1[a]";

    Json clips = stand().timeline("fade");
    const double total = kClips * kClipSeconds;
    clips.push_back(
        {{"take_id", ""},
         {"file_path", ""},
         {"duration_s", total},
         {"track", 1},
         {"start_s", 0},
         {"in_s", 0},
         {"out_s", total},
         {"transition", "none"},
         {"transition_dur", kFadeSeconds},
         {"kind", "text"},
         {"text", Json{{"content", kText}, {"size", kTextSize}, {"color", "white"}, {"font", kFont}}.dump()},
         {"pos_x", 0.5},
         {"pos_y", 0.5}});
    time_against(state, "fades and text", stand().project, clips, 720,
                 stand().command("the hand-written command", graph, "fades.mp4"));
}

// An episode as a director makes one: 5 s clips cut from 24 fps takes at the output's size
// (1080 × 1920), a dissolve at every join, a line of dialogue on each clip, a title over
// everything, a blurred box and background music; rendered at 60 s and at 180 s, so that
// the peak memory of the two can be compared. No single hand-written command gives the same
// frames within bounded memory (every dissolve needs two clips decoded at once), so the
// reference renders the same timeline's cuts with the same texts, box and music: the takes
// read one after another by the concat reader, the overlays drawn by hand. It does less
// than the render (no dissolves); the PSNR shows how far their frames are apart.
const double kEpisodeClip = bench::sized(5.0, 1.0);
const double kTakeSeconds = bench::sized(12.0, 3.0);
const int kTakes = 4;
const int kEpisodeHeight = bench::sized(1080, 720);

// A cut of one of the takes and the line of dialogue drawn over the timeline meanwhile.
struct Cut {
    int take;
    double in, length, line_from, line_to;
};

struct Episode {
    edit::FrameSize frame = edit::output_size("9:16", kEpisodeHeight);
    std::vector<fs::path> takes;
    fs::path music;
    std::string project = stand().make_project("9:16");

    Episode() {
        const fs::path dir = stand().root / "episode";
        fs::create_directories(dir);
        const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
        for (int i = 0; i < kTakes; ++i) {
            takes.push_back(dir / ("take" + std::to_string(i) + ".mp4"));
            // A keyframe every half second, on the in points, so that the concat reader cuts
            // the takes exactly where the timeline does.
            generated::make_take({generated::test_pattern(size, "24", kTakeSeconds, 60 * i),
                                  400 + 100 * i,
                                  kTakeSeconds,
                                  {"-g", "12", "-bf", "0"}},
                                 takes.back());
        }
        music = dir / "music.m4a";
        run_ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=220:duration=" + number(bench::sized(180.0, 8.0)), "-c:a", "aac", music.string()});
    }

    // Where clip i starts in its take: one of three points, the later two leaving frames
    // before and after the clip (as trimmed takes do).
    double in_point(int i) const { return (i % 3) * (kTakeSeconds - kEpisodeClip) / 2; }

    // The cuts one after another on the first track, each after the first dissolving in over
    // `fade` seconds (none at 0), each with its line; the title, the box and the music over all.
    Json timeline(const std::vector<Cut>& shown, double fade) const {
        double length = 0;
        for (const auto& c : shown) length += c.length;
        Json out = Json::array();
        const auto drawn = [&](const std::string& kind, int track, double start, double shown,
                               const std::string& text) {
            return Json{{"take_id", ""},
                        {"file_path", ""},
                        {"duration_s", shown},
                        {"track", track},
                        {"start_s", start},
                        {"in_s", 0},
                        {"out_s", shown},
                        {"transition", "none"},
                        {"transition_dur", 0},
                        {"kind", kind},
                        {"text", text},
                        {"pos_x", 0.5},
                        {"pos_y", kind == "subtitle" ? 0.88 : 0.5}};
        };
        double at = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const Cut& c = shown[i];
            out.push_back({{"take_id", ""},
                           {"file_path", "episode/" + takes[static_cast<size_t>(c.take)].filename().string()},
                           {"duration_s", kTakeSeconds},
                           {"track", 0},
                           {"start_s", at},
                           {"in_s", c.in},
                           {"out_s", c.in + c.length},
                           {"transition", i == 0 || fade == 0 ? "none" : "dissolve"},
                           {"transition_dur", fade}});
            out.push_back(drawn("subtitle", 3, c.line_from, c.line_to - c.line_from, line(static_cast<int>(i))));
            at += c.length;
        }
        out.push_back(drawn("text", 4, 0, length,
                            Json{{"content", kText}, {"size", kTextSize}, {"color", "white"}, {"font", kFont}}.dump()));
        out.push_back(drawn("mosaic", 5, 0, length, Json{{"style", "blur"}, {"w", 0.3}, {"h", 0.2}}.dump()));
        Json music_clip = drawn("audio", 2, 0, length, "");
        music_clip["file_path"] = "episode/music.m4a";
        out.push_back(music_clip);
        return out;
    }

    static std::string line(int i) { return "Line " + std::to_string(i + 1); }

    // The episode's cuts: clip i of take i mod 4 from its in point, its line inside it.
    std::vector<Cut> cuts(int clips) const {
        std::vector<Cut> out;
        for (int i = 0; i < clips; ++i)
            out.push_back(
                {i % kTakes, in_point(i), kEpisodeClip, i * kEpisodeClip + 0.25, (i + 1) * kEpisodeClip - 0.25});
        return out;
    }

    // The cuts, the same box, lines, title and music, by hand.
    Reference reference(const std::vector<Cut>& shown, const std::string& output) const {
        const fs::path list = stand().renders / (output + ".txt");
        std::ofstream cuts(list);
        for (const auto& c : shown)
            cuts << "file '" << takes[static_cast<size_t>(c.take)].string() << "'\ninpoint " << number(c.in)
                 << "\noutpoint " << number(c.in + c.length) << "\n";
        cuts.close();
        const int w = frame.width, h = frame.height;
        const long bw = std::lround(0.3 * w) & ~1L, bh = std::lround(0.2 * h) & ~1L;
        const long x = std::lround(w / 2.0 - bw / 2.0), y = std::lround(h / 2.0 - bh / 2.0);
        const long radius = std::lround(0.12 * std::min(bw, bh) * 1.5);
        const auto text = [](const std::string& font, long size, const std::string& words, const std::string& at) {
            return ",drawtext=fontfile='" + font + "':text='" + words +
                   "':fontcolor=white:fontsize=" + std::to_string(size) +
                   ":borderw=3:bordercolor=black@0.9:x=(w-text_w)/2:y=h*" + at + "-text_h/2";
        };
        std::string graph = "[0:v]fps=30,split[whole][box];[box]crop=" + std::to_string(bw) + ":" + std::to_string(bh) +
                            ":" + std::to_string(x) + ":" + std::to_string(y) + ",boxblur=" + std::to_string(radius) +
                            ":1[blurred];[whole][blurred]overlay=" + std::to_string(x) + ":" + std::to_string(y);
        const long line_size = std::max(16L, std::lround(h * 0.032));
        for (size_t i = 0; i < shown.size(); ++i)
            graph += text(*edit::default_font(), line_size, line(static_cast<int>(i)), "0.88") + ":enable='between(t," +
                     number(shown[i].line_from) + "," + number(shown[i].line_to) + ")'";
        graph += text(*edit::text_fontfile(kFont), std::lround(kTextSize * h), kText, "0.5") +
                 "[v];[0:a][1:a]amix=inputs=2:normalize=0:duration=longest[a]";
        return {"the hand-written cuts, without dissolves",
                {"-y",
                 "-f",
                 "concat",
                 "-safe",
                 "0",
                 "-i",
                 list.string(),
                 "-i",
                 music.string(),
                 "-filter_complex",
                 graph,
                 "-map",
                 "[v]",
                 "-map",
                 "[a]",
                 "-c:a",
                 "aac",
                 "-c:v",
                 "libx264",
                 "-pix_fmt",
                 "yuv420p",
                 "-movflags",
                 "+faststart",
                 (stand().renders / output).string()},
                output};
    }
};

Episode& episode() {
    static Episode shared;
    return shared;
}

// Runs the render and its reference on the first `cpus` CPUs this process may use (0: on all),
// as taskset would: every thread of the process is pinned, and ffmpeg inherits it.
class PinnedCpus {
public:
    explicit PinnedCpus(int cpus) {
        if (cpus == 0) return;
        ::sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
            if (CPU_ISSET(cpu, &before_)) CPU_SET(cpu, &pinned), ++taken;
        apply(pinned);
        pinned_ = true;
    }
    ~PinnedCpus() {
        if (pinned_) apply(before_);
    }
    PinnedCpus(const PinnedCpus&) = delete;
    PinnedCpus& operator=(const PinnedCpus&) = delete;

    static std::string name(int cpus) { return cpus == 0 ? "all CPUs" : std::to_string(cpus) + " CPUs"; }

private:
    static void apply(const cpu_set_t& set) {
        std::error_code ignored;
        for (const auto& task : fs::directory_iterator("/proc/self/task", ignored))
            ::sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set);
    }
    cpu_set_t before_{};
    bool pinned_ = false;
};

void BM_EpisodeVersusItsCuts(benchmark::State& state) {
    if (!edit::default_font() || !edit::text_fontfile(kFont)) return state.SkipWithError("no font installed");
    const int clips = static_cast<int>(state.range(0)), cpus = static_cast<int>(state.range(1));
    Episode& e = episode();
    const PinnedCpus pinned(cpus);
    const auto cuts = e.cuts(clips);
    time_against(state, "episode of " + number(clips * kEpisodeClip) + " s on " + PinnedCpus::name(cpus), e.project,
                 e.timeline(cuts, kFadeSeconds), kEpisodeHeight, e.reference(cuts, "episode-cuts.mp4"));
}

// A montage as dense as a director cuts one: 0.3 to 0.5 s cuts of the four takes, each with a
// line of dialogue over all of it (150 lines in a minute), the title, the box and the music,
// against the same cuts and lines by hand. The in points lie on the takes' key frames, so that
// the hand-written cuts are exact.
void BM_MontageVersusItsCuts(benchmark::State& state) {
    if (!edit::default_font() || !edit::text_fontfile(kFont)) return state.SkipWithError("no font installed");
    const double seconds = static_cast<double>(state.range(0));
    const int cpus = static_cast<int>(state.range(1));
    Episode& e = episode();
    std::vector<Cut> cuts;
    double at = 0;
    for (int i = 0; at < seconds - 0.29; ++i) {
        const double length = std::min(0.3 + 0.1 * (i % 3), seconds - at);
        cuts.push_back({i % kTakes, 0.5 * (i % static_cast<int>(2 * (kTakeSeconds - 1))), length, at, at + length});
        at += length;
    }
    const PinnedCpus pinned(cpus);
    time_against(
        state,
        "montage of " + std::to_string(cuts.size()) + " cuts in " + number(at) + " s on " + PinnedCpus::name(cpus),
        e.project, e.timeline(cuts, 0), kEpisodeHeight, e.reference(cuts, "montage-cuts.mp4"));
}

BENCHMARK(BM_TimelineVersusHandWrittenConcat)
    ->Iterations(bench::sized(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_FadesAndTextVersusHandWrittenCommand)
    ->Iterations(bench::sized(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// 60 s and 180 s of 5 s clips (4 s and 8 s of 1 s clips when smoke-running), the 180 s on
// two CPUs and on all.
// A timeline of `size` on two CPUs and on all; smoke-running, on two only, which takes every
// step of both.
void on_two_cpus_and_all(benchmark::internal::Benchmark* b, int64_t size) {
    b->Args({size, 2});
    if (!bench::smoke_run()) b->Args({size, 0});
}

BENCHMARK(BM_EpisodeVersusItsCuts)
    ->Args({bench::sized(12, 4), 0})
    ->Apply([](benchmark::internal::Benchmark* b) { on_two_cpus_and_all(b, bench::sized(36, 8)); })
    ->Iterations(bench::sized(3, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// A minute of cuts (two seconds when smoke-running), on two CPUs and on all.
BENCHMARK(BM_MontageVersusItsCuts)
    ->Apply([](benchmark::internal::Benchmark* b) { on_two_cpus_and_all(b, bench::sized(60, 2)); })
    ->Iterations(bench::sized(3, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A timeline that only stacking renders: in every 3 s, a clip on the track above shows for
// the middle second of the clip below, which shows again after it. Only ffmpeg's peak
// memory and the time are measured (no hand-written command gives these frames); the peak
// must not grow with the number of clips.
void BM_StackedTimelineMemory(benchmark::State& state) {
    Stand& s = stand();
    Json clips = Json::array();
    for (int i = 0; i < state.range(0); ++i) {
        const bool upper = i % 2 == 1;
        clips.push_back({{"take_id", ""},
                         {"file_path", s.clips[static_cast<size_t>(i % kClips)]},
                         {"duration_s", kClipSeconds},
                         {"track", upper ? 1 : 0},
                         {"start_s", (i / 2) * 3.0 + (upper ? 1 : 0)},
                         {"in_s", 0},
                         {"out_s", upper ? 1.0 : 3.0},
                         {"transition", "none"},
                         {"transition_dur", 0}});
    }
    const Outcome saved =
        s.dispatcher.run("edit_save", {{"projectId", s.project}, {"clips", clips}, {"tracks", Json::array()}});
    if (saved.kind != Outcome::Kind::Resolved) return state.SkipWithError(saved.body.c_str());
    bench::ChildMemory memory;
    long long peak = 0;
    for (auto _ : state) {
        memory.take_peak_bytes();
        const auto start = std::chrono::steady_clock::now();
        const Outcome rendered = s.dispatcher.run(
            "edit_export",
            {{"projectId", s.project}, {"destPath", (s.renders / "stacked.mp4").string()}, {"height", 720}});
        state.SetIterationTime(seconds_since(start));
        peak = std::max(peak, memory.take_peak_bytes());
        if (rendered.kind != Outcome::Kind::Resolved) return state.SkipWithError(rendered.body.c_str());
    }
    state.counters["ffmpeg_peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
    std::printf("stacked timeline of %lld clips: ffmpeg's peak resident memory %s\n",
                static_cast<long long>(state.range(0)), bench::megabytes(peak).c_str());
}
BENCHMARK(BM_StackedTimelineMemory)
    ->Arg(bench::sized(20, 4))
    ->Arg(bench::sized(60, 6))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Three layers at the output's size: in every 4 s of a take on the first track, a cutaway on
// the second covers its middle two seconds and an insert on the third the middle second of
// that. Stacked; ffmpeg's peak memory and the times (min / median / max) are printed.
void BM_ThreeLayersMemory(benchmark::State& state) {
    Episode& e = episode();
    const int blocks = static_cast<int>(state.range(0)), cpus = static_cast<int>(state.range(1));
    Json clips = Json::array();
    const struct {
        int64_t track;
        double from, length;
    } layers[] = {{0, 0, 4}, {1, 1, 2}, {2, 1.5, 1}};
    for (int b = 0; b < blocks; ++b)
        for (const auto& l : layers) {
            const int take = (b + static_cast<int>(l.track)) % kTakes;
            clips.push_back({{"take_id", ""},
                             {"file_path", "episode/" + e.takes[static_cast<size_t>(take)].filename().string()},
                             {"duration_s", kTakeSeconds},
                             {"track", l.track},
                             {"start_s", b * 4.0 + l.from},
                             {"in_s", 0},
                             {"out_s", std::min(l.length, kTakeSeconds)},
                             {"transition", "none"},
                             {"transition_dur", 0}});
        }
    Stand& s = stand();
    const Outcome saved =
        s.dispatcher.run("edit_save", {{"projectId", e.project}, {"clips", clips}, {"tracks", Json::array()}});
    if (saved.kind != Outcome::Kind::Resolved) return state.SkipWithError(saved.body.c_str());
    const PinnedCpus pinned(cpus);
    bench::ChildMemory memory;
    long long peak = 0;
    std::vector<double> times;
    for (auto _ : state) {
        memory.take_peak_bytes();
        const auto start = std::chrono::steady_clock::now();
        const Outcome rendered = s.dispatcher.run(
            "edit_export",
            {{"projectId", e.project}, {"destPath", (s.renders / "layers.mp4").string()}, {"height", kEpisodeHeight}});
        times.push_back(seconds_since(start));
        state.SetIterationTime(times.back());
        peak = std::max(peak, memory.take_peak_bytes());
        if (rendered.kind != Outcome::Kind::Resolved) return state.SkipWithError(rendered.body.c_str());
    }
    state.counters["ffmpeg_peak_rss_mb"] = static_cast<double>(peak) / (1 << 20);
    const auto t = bench::spread(times);
    std::printf(
        "three layers, %d s on %s (load %s): ffmpeg's peak resident memory %s; time min %.1f median %.1f "
        "max %.1f s\n",
        blocks * 4, PinnedCpus::name(cpus).c_str(), bench::load_average().c_str(), bench::megabytes(peak).c_str(),
        t.min, t.median, t.max);
}
// A minute (4 s when smoke-running), on two CPUs and on all.
BENCHMARK(BM_ThreeLayersMemory)
    ->Apply([](benchmark::internal::Benchmark* b) { on_two_cpus_and_all(b, bench::sized(15, 1)); })
    ->Iterations(bench::sized(3, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
