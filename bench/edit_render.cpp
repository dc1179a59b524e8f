// Rendering a 60 s 720p timeline of 12 clips through edit_export, side by side with a
// hand-written single ffmpeg command giving the same frames with the same encoder settings:
// once a plain concatenation, once with a fade into every clip but the first and a line of
// text over the whole timeline. Each iteration runs both sides in alternating order; "ratio"
// is the timeline's total time over the command's. Afterwards the two files are compared
// frame by frame (PSNR, per-frame minimum and average), so that "the same frames" is shown.
// The render goes to a folder of its own: exports into the data directory are refused.
#include "app/dispatcher.h"
#include "command_table.h"
#include "commands/edit/fonts.h"
#include "db/ids.h"
#include "media/ffmpeg.h"
#include "startup.h"
#include "support/side_by_side.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>

namespace velmora {

namespace fs = std::filesystem;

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

void run_ffmpeg(const std::vector<std::string>& args) {
    const auto run = ffmpeg::run_to_end(ffmpeg::prepare(), args);
    if (run.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
}

// How close two videos' pictures are, frame by frame, in dB (infinite where equal).
struct Likeness {
    double min = 0, average = 0;
    size_t frames = 0;
};

Likeness psnr(const fs::path& a, const fs::path& b, const fs::path& stats) {
    run_ffmpeg({"-v", "error", "-i", a.string(), "-i", b.string(), "-lavfi",
                "[0:v][1:v]psnr=stats_file='" + stats.string() + "'", "-f", "null", "-"});
    // One line per frame: "n:1 mse_avg:... psnr_avg:40.12 ..."
    Likeness out{std::numeric_limits<double>::infinity(), 0, 0};
    std::ifstream in(stats);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("psnr_avg:");
        if (at == std::string::npos) continue;
        const double db = std::strtod(line.c_str() + at + 9, nullptr);
        out.min = std::min(out.min, db);
        out.average += db;
        ++out.frames;
    }
    if (out.frames == 0) throw std::runtime_error("psnr compared no frames");
    out.average /= static_cast<double>(out.frames);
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
    const std::string seconds = number(kClipSeconds);
    for (int i = 0; i < kClips; ++i) {
        const std::string rel = "bench/clip" + std::to_string(i) + ".mp4";
        const std::string picture = "testsrc2=s=1280x720:r=30:d=" + seconds + ",hue=h=" + std::to_string(i * 30);
        const std::string sound = "sine=frequency=" + std::to_string(300 + 50 * i) + ":duration=" + seconds;
        run_ffmpeg({"-v",        "error",    "-y",      "-f",   "lavfi", "-i",        picture,
                    "-f",        "lavfi",    "-i",      sound,  "-c:v",  "libx264",   "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",   "-shortest", (media_root / rel).string()});
        out.push_back(rel);
    }
    return out;
}

// One data directory with the clips and a project, shared by the benchmarks; the renders go
// to a folder outside it.
struct Stand {
    TempDir data, renders;
    States states = startup::setup(data.path(), {.resume_tasks = false});
    Dispatcher dispatcher{states, all_commands()};
    fs::path root = states.app->media_store->root();
    std::vector<std::string> clips = make_clips(root);
    std::string project = db::new_id();

    Stand() {
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO project (id, title, aspect_ratio, media_root, created_at, updated_at) "
                             "VALUES (?, 'Bench', '16:9', '', 1, 1)");
        st.bind(1, project);
        st.exec();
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

    // The hand-written command: the inputs, the graph ending in [v] and [a], the encoder settings.
    std::vector<std::string> command(const std::string& graph, const std::string& output) const {
        auto args = inputs();
        args.insert(args.end(),
                    {"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:a", "aac", "-c:v", "libx264",
                     "-pix_fmt", "yuv420p", "-movflags", "+faststart", (renders / output).string()});
        return args;
    }
};

Stand& stand() {
    static Stand shared;
    return shared;
}

// Times the timeline saved as `clips` through edit_export against the hand-written command
// with `graph` writing `reference_file` in the renders folder, then compares their frames.
void time_against(benchmark::State& state, const std::string& title, const Json& clips, const std::string& graph,
                  const std::string& reference_file) {
    Stand& s = stand();
    const auto reference = s.command(graph, reference_file);
    const Outcome saved =
        s.dispatcher.run("edit_save", {{"projectId", s.project}, {"clips", clips}, {"tracks", Json::array()}});
    if (saved.kind != Outcome::Kind::Resolved) return state.SkipWithError(saved.body.c_str());
    const Json export_args = {
        {"projectId", s.project}, {"destPath", (s.renders / "timeline.mp4").string()}, {"height", 720}};

    // The two runs swap places every iteration, so that a change in the machine's load
    // during the run weighs on both alike.
    double timeline_total = 0, reference_total = 0;
    std::vector<double> ratios;
    bool timeline_first = true;
    for (auto _ : state) {
        double timeline_s = 0, reference_s = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == timeline_first) {
                const Outcome rendered = s.dispatcher.run("edit_export", export_args);
                timeline_s = seconds_since(start);
                if (rendered.kind != Outcome::Kind::Resolved) return state.SkipWithError(rendered.body.c_str());
            } else {
                run_ffmpeg(reference);
                reference_s = seconds_since(start);
            }
        }
        timeline_first = !timeline_first;
        state.SetIterationTime(timeline_s);
        timeline_total += timeline_s;
        reference_total += reference_s;
        ratios.push_back(timeline_s / reference_s);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["timeline_s"] = timeline_total / n;
    state.counters["reference_s"] = reference_total / n;
    state.counters["ratio"] = timeline_total / reference_total;
    const auto r = bench::spread(ratios);
    state.counters["ratio_min"] = r.min;
    state.counters["ratio_median"] = r.median;
    state.counters["ratio_max"] = r.max;
    std::printf("%s: edit_export over the hand-written command: min %.3f median %.3f max %.3f (load %s)\n",
                title.c_str(), r.min, r.median, r.max, bench::load_average().c_str());
    const Likeness same =
        psnr(s.renders / "timeline.mp4", s.renders / reference_file, s.renders / (reference_file + ".psnr"));
    state.counters["psnr_min_db"] = same.min;
    state.counters["psnr_average_db"] = same.average;
    std::printf("%s: frames of the two files, PSNR over %zu frames: min %.2f dB, average %.2f dB\n", title.c_str(),
                same.frames, same.min, same.average);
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
    time_against(state, "concatenation", stand().timeline("none"), graph, "concat.mp4");
}

// The frames the timeline gives: each clip from its own start, fading in over the last frame
// of the clip before it, held meanwhile (tpad, then xfade at the clip's start); the sounds
// one after another; the text centred over everything in the text clip's font and size.
void BM_FadesAndTextVersusHandWrittenCommand(benchmark::State& state) {
    const auto font = edit::text_fontfile(kFont);
    if (!font) return state.SkipWithError("no font installed");
    const std::string fade = number(kFadeSeconds);
    std::string graph, sounds;
    for (int i = 0; i < kClips; ++i) {
        const std::string n = std::to_string(i);
        const std::string hold = i + 1 < kClips ? "tpad=stop_mode=clone:stop_duration=" + fade : "null";
        graph += "[" + n + ":v]" + hold + "[p" + n + "];";
        sounds += "[" + n + ":a]";
    }
    std::string video = "p0";
    for (int i = 1; i < kClips; ++i) {
        const std::string n = std::to_string(i);
        graph += "[" + video + "][p" + n + "]xfade=transition=fade:duration=" + fade +
                 ":offset=" + number(i * kClipSeconds) + "[x" + n + "];";
        video = "x" + n;
    }
    const long size = std::lround(kTextSize * 720);
    graph += "[" + video + "]drawtext=fontfile='" + *font + "':text=" + kText +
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
    time_against(state, "fades and text", clips, graph, "fades.mp4");
}

BENCHMARK(BM_TimelineVersusHandWrittenConcat)
    ->Iterations(bench::sized(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_FadesAndTextVersusHandWrittenCommand)
    ->Iterations(bench::sized(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
