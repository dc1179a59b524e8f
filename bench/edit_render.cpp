// Rendering a 60 s 720p timeline of 12 clips through edit_export, side by side with a
// hand-written single ffmpeg command doing the same concatenation with the same encoder
// settings. Each iteration runs both; "ratio" is the timeline's total time over the command's.
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include "command_table.h"
#include "app/dispatcher.h"
#include "startup.h"
#include "db/ids.h"
#include "media/ffmpeg.h"
#include "support/side_by_side.h"
#include "support/temp_dir.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {
constexpr int kClips = 12;
constexpr double kClipSeconds = 5;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run_ffmpeg(const std::vector<std::string>& args) {
    const auto run = ffmpeg::run_to_end(ffmpeg::prepare(), args);
    if (run.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
}

// Twelve 5 s 1280×720 clips with sound, each a little different, in the media directory.
std::vector<std::string> make_clips(const fs::path& media_root) {
    fs::create_directories(media_root / "bench");
    std::vector<std::string> out;
    for (int i = 0; i < kClips; ++i) {
        const std::string rel = "bench/clip" + std::to_string(i) + ".mp4";
        const std::string picture = "testsrc2=s=1280x720:r=30:d=5,hue=h=" + std::to_string(i * 30);
        const std::string sound = "sine=frequency=" + std::to_string(300 + 50 * i) + ":duration=5";
        run_ffmpeg({"-v",        "error",    "-y",      "-f",   "lavfi", "-i",        picture,
                    "-f",        "lavfi",    "-i",      sound,  "-c:v",  "libx264",   "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",   "-shortest", (media_root / rel).string()});
        out.push_back(rel);
    }
    return out;
}

void BM_TimelineVersusHandWrittenConcat(benchmark::State& state) {
    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher(states, all_commands());
    const fs::path root = states.app->media_store->root();
    const auto clips = make_clips(root);

    const std::string project = db::new_id();
    {
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO project (id, title, aspect_ratio, media_root, created_at, updated_at) "
                             "VALUES (?, 'Bench', '16:9', '', 1, 1)");
        st.bind(1, project);
        st.exec();
    }
    Json timeline = Json::array();
    for (int i = 0; i < kClips; ++i)
        timeline.push_back({{"take_id", ""},
                            {"file_path", clips[static_cast<size_t>(i)]},
                            {"duration_s", kClipSeconds},
                            {"track", 0},
                            {"start_s", i * kClipSeconds},
                            {"in_s", 0},
                            {"transition", "none"},
                            {"transition_dur", 0.5}});
    const Outcome saved =
        dispatcher.run("edit_save", {{"projectId", project}, {"clips", timeline}, {"tracks", Json::array()}});
    if (saved.kind != Outcome::Kind::Resolved) return state.SkipWithError(saved.body.c_str());

    std::vector<std::string> concat = {"-y"};
    std::string graph;
    for (int i = 0; i < kClips; ++i) {
        concat.insert(concat.end(), {"-i", (root / clips[static_cast<size_t>(i)]).string()});
        graph += "[" + std::to_string(i) + ":v][" + std::to_string(i) + ":a]";
    }
    graph += "concat=n=" + std::to_string(kClips) + ":v=1:a=1[v][a]";
    concat.insert(concat.end(),
                  {"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:a", "aac", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", "-movflags", "+faststart", (dir / "concat.mp4").string()});
    const Json export_args = {{"projectId", project}, {"destPath", (dir / "timeline.mp4").string()}, {"height", 720}};

    // The two runs swap places every iteration, so that a change in the machine's load
    // during the run weighs on both alike.
    double timeline_total = 0, concat_total = 0;
    std::vector<double> ratios;
    bool timeline_first = true;
    for (auto _ : state) {
        double timeline_s = 0, concat_s = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == timeline_first) {
                const Outcome rendered = dispatcher.run("edit_export", export_args);
                timeline_s = seconds_since(start);
                if (rendered.kind != Outcome::Kind::Resolved) return state.SkipWithError(rendered.body.c_str());
            } else {
                run_ffmpeg(concat);
                concat_s = seconds_since(start);
            }
        }
        timeline_first = !timeline_first;
        state.SetIterationTime(timeline_s);
        timeline_total += timeline_s;
        concat_total += concat_s;
        ratios.push_back(timeline_s / concat_s);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["timeline_s"] = timeline_total / n;
    state.counters["concat_s"] = concat_total / n;
    state.counters["ratio"] = timeline_total / concat_total;
    const auto r = bench::spread(ratios);
    state.counters["ratio_min"] = r.min;
    state.counters["ratio_median"] = r.median;
    state.counters["ratio_max"] = r.max;
    std::printf("edit_export over the hand-written command: min %.3f median %.3f max %.3f (load %s)\n", r.min, r.median,
                r.max, bench::load_average().c_str());
}
BENCHMARK(BM_TimelineVersusHandWrittenConcat)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
