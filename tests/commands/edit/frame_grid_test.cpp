// Every frame of a render's frame grid, once, showing the clip the timeline puts there and
// that clip's frame for the moment. The takes carry bars that spell their clip's code and
// their own frame number; the test renders timelines of takes at other frame rates than the
// output's, reads the bars back from every rendered frame and compares them with what an
// exact (rational) reckoning of the timeline expects.
#include "commands/edit/render_plan.h"
#include "edit_fixture.h"
#include "support/generated_take.h"
#include "support/temp_dir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using edit::EditClip;

constexpr int kFps = 30;
constexpr int kBars = 10, kBarWidth = 32, kTakeWidth = kBars * kBarWidth;  // 320 × 180 takes
constexpr int kFrameBits = 7;                                              // frame numbers below 128

// A frame rate as a fraction: 30000/1001 for 29.97.
struct Rate {
    int64_t num, den;
    std::string text() const { return std::to_string(num) + "/" + std::to_string(den); }
    double seconds(int64_t frames) const { return static_cast<double>(frames * den) / static_cast<double>(num); }
};

// A take of `frames` frames whose bars spell code × 128 + its frame number, losslessly coded,
// with a tone cut to its length.
fs::path make_take(const fs::path& dir, int code, Rate rate, int64_t frames) {
    const fs::path file = dir / ("take" + std::to_string(code) + ".mp4");
    const std::string value = "(" + std::to_string(code << kFrameBits) + "+N)";
    const std::string bars = "color=black:s=" + std::to_string(kTakeWidth) + "x180:r=" + rate.text() +
                             ":d=10,format=gray,geq=lum='255*mod(floor(" + value + "/pow(2,floor(X/" +
                             std::to_string(kBarWidth) +
                             "))),2)',format=yuv420p,trim=end_frame=" + std::to_string(frames);
    generated::make_take({bars, 440, rate.seconds(frames) + 0.5, {"-qp", "0"}}, file);
    return file;
}

// What a rendered frame shows: a take's code and frame number, or black (code 0).
struct Shown {
    int code = 0;
    int64_t frame = 0;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> read_bars(const fs::path& render) {
    // Each frame shrunk to one row of grey per take pixel column, read at the bars' middles.
    const std::string rows = generated::run_ffmpeg({"-v", "error", "-i", render.string(), "-map", "0:v", "-vf",
                                                    "scale=" + std::to_string(kTakeWidth) + ":1:flags=area,format=gray",
                                                    "-f", "rawvideo", "-"});
    std::vector<Shown> shown;
    for (size_t at = 0; at + kTakeWidth <= rows.size(); at += kTakeWidth) {
        int value = 0;
        for (int b = 0; b < kBars; ++b)
            if (static_cast<unsigned char>(rows[at + b * kBarWidth + kBarWidth / 2]) > 128) value |= 1 << b;
        shown.push_back({value >> kFrameBits, value & ((1 << kFrameBits) - 1)});
    }
    return shown;
}

// A clip of the timeline: a take, where it starts (an exact fraction of a second, handed to
// the plan as the editor computes it, in floating point), how many of its frames it shows
// whether it fades in over the clip before, and its track (a higher one drawn over a lower).
struct Placed {
    int code;
    Rate rate;
    int64_t take_frames;
    int64_t start_num, start_den;  // seconds
    double start_s;                // the same time as the editor's floating point has it
    std::optional<int64_t> out_frames;
    double fade = 0;
    int64_t track = 0;
};

// The output frame a time of num / den seconds falls on: the nearest, a time on the
// half-frame edge between two falling on the later.
int64_t nearest_frame(int64_t num, int64_t den) { return (2 * num * kFps + den) / (2 * den); }

// The output frame a clip's first frame lands on: the one its start falls on.
int64_t first_frame(const Placed& p) { return nearest_frame(p.start_num, p.start_den); }
// The output frame after its last: the one its end, as an exact fraction, falls on.
int64_t end_frame(const Placed& p) {
    const int64_t shown = p.out_frames.value_or(p.take_frames);
    // start + shown × den / num seconds.
    return nearest_frame(p.start_num * p.rate.num + shown * p.rate.den * p.start_den, p.start_den * p.rate.num);
}

// The take frame shown `n` output frames after the clip's first: the latest whose time,
// rounded to the nearest output frame, is not after n (held at the take's last frame).
int64_t take_frame(const Placed& p, int64_t n) {
    int64_t j = 0;
    while (j + 1 < p.take_frames && ((j + 1) * p.rate.den * kFps * 2 + p.rate.num) / (2 * p.rate.num) <= n) ++j;
    return j;
}

struct Case {
    std::string name;
    std::vector<Placed> clips;
};

// Clips of `frames` frames each (or `out_frames` of them), one after another from 0, their
// starts computed in floating point as k × frame length, each after the first fading in for `fade` seconds.
std::vector<Placed> one_after_another(Rate rate, int64_t frames, int count, double fade,
                                      std::optional<int64_t> out_frames = std::nullopt) {
    std::vector<Placed> out;
    const int64_t shown = out_frames.value_or(frames);
    const double frame_length = static_cast<double>(rate.den) / static_cast<double>(rate.num);
    for (int i = 0; i < count; ++i)
        out.push_back({i + 1, rate, frames, i * shown * rate.den, rate.num,
                       static_cast<double>(i * shown) * frame_length, out_frames, i == 0 ? 0 : fade});
    return out;
}

// Renders the timeline and checks every frame and the two streams' lengths.
void check_render(const fs::path& dir, const std::vector<Placed>& placed, const std::vector<EditClip>& clips,
                  edit::PictureLayout layout, double piece_seconds) {
    const MediaStore store{dir};
    const fs::path out = dir / "render.mp4";
    auto plan = edit::plan_render(
        clips, {}, "16:9", 720, store, out.string(), [](const EditClip&) { return false; }, layout, piece_seconds);
    for (const auto& step : plan.steps) generated::run_ffmpeg(step.args);

    // Expected: each output frame's top clip, and whether that clip is fading in there.
    int64_t frames = 0;
    for (const auto& p : placed) frames = std::max(frames, end_frame(p));
    const auto shown = read_bars(out);
    ASSERT_EQ(static_cast<int64_t>(shown.size()), frames);
    for (int64_t k = 0; k < frames; ++k) {
        const Placed* top = nullptr;
        for (const auto& p : placed)
            if (k >= first_frame(p) && k < end_frame(p)) top = &p;
        ASSERT_NE(top, nullptr) << "frame " << k;
        const int64_t n = k - first_frame(*top);
        if (top->fade > 0 && n < std::ceil(top->fade * kFps)) {
            // Blended: only its first frame, where the incoming clip is wholly transparent,
            // shows one picture: the outgoing clip, played on past its out point where its
            // take has frames, else holding its last.
            if (n > 0) continue;
            const Placed& before =
                *std::prev(std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return &p == top; }));
            EXPECT_EQ(shown[k], (Shown{before.code, take_frame(before, k - first_frame(before))}))
                << "frame " << k << ", the first of a fade";
            continue;
        }
        EXPECT_EQ(shown[k], (Shown{top->code, take_frame(*top, n)})) << "frame " << k;
    }

    // The picture lasts its frames, pieces joined too; the sound as long, within a frame.
    const Json streams = probe(out)["streams"];
    std::map<std::string, double> duration;
    for (const auto& s : streams) duration[s.value("codec_type", "")] = std::stod(s.value("duration", "0"));
    EXPECT_NEAR(duration["video"], static_cast<double>(frames) / kFps, 0.001) << streams.dump();
    EXPECT_NEAR(duration["audio"], duration["video"], 1.0 / kFps) << streams.dump();
}

class FrameGrid : public testing::TestWithParam<Case> {};

TEST_P(FrameGrid, EveryFrameShowsItsClipsFrameOnceAndTheSoundLastsAsLong) {
    TempDir dir;
    const auto& placed = GetParam().clips;
    std::vector<EditClip> clips;
    std::map<int, fs::path> takes;
    for (const auto& p : placed) {
        if (!takes.count(p.code)) takes[p.code] = make_take(dir.path(), p.code, p.rate, p.take_frames);
        EditClip c;
        c.file_path = takes[p.code].string();
        c.start_s = p.start_s;
        c.src_duration = p.rate.seconds(p.take_frames);
        if (p.out_frames) c.out_s = p.rate.seconds(*p.out_frames);
        c.transition = p.fade > 0 ? "fade" : "none";
        c.transition_dur = p.fade;
        c.track = p.track;
        clips.push_back(c);
    }
    // Whole, and in pieces of a second, joined and stacked: no frame may be lost or doubled
    // where they join, and a piece starting inside a clip opens its file further on.
    const struct {
        const char* name;
        edit::PictureLayout layout;
        double piece;
    } renders[] = {{"whole", edit::PictureLayout::JoinWherePossible, edit::kPieceSeconds},
                   {"joined in pieces", edit::PictureLayout::JoinWherePossible, 1.0},
                   {"stacked in pieces", edit::PictureLayout::Stacked, 1.0}};
    for (const auto& r : renders) {
        SCOPED_TRACE(r.name);
        check_render(dir.path(), placed, clips, r.layout, r.piece);
    }
}

// Three 24 fps clips dissolving into each other under a 25 fps clip on the track above,
// which ends 0.3 s into the second dissolve: a piece starts there, inside the dissolve and
// inside the first clip's held end.
std::vector<Placed> an_upper_clip_ending_in_a_fade() {
    auto clips = one_after_another({24, 1}, 49, 3, 0.5);
    clips.push_back({4, {25, 1}, 34, 1, 1, 1.0, std::nullopt, 0, 1});
    return clips;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Takes, FrameGrid,
                         testing::Values(
                             // 49 frames at 24 fps: each clip starts, and its fade ends, between output frames.
                             Case{"TwentyFourFpsFadesOffTheGrid", one_after_another({24, 1}, 49, 3, 0.5)},
                             Case{"TwentyFiveFpsFadesOffTheGrid", one_after_another({25, 1}, 51, 3, 0.45)},
                             Case{"NtscFpsFadesOffTheGrid", one_after_another({30000, 1001}, 61, 3, 0.5)},
                             // Starts at k × (1/30) in floating point, a hair before the frame time they stand for.
                             Case{"CutsOnFrameTimes", one_after_another({30, 1}, 60, 4, 0, 40)},
                             // Trimmed takes: the outgoing clip plays on under the fade.
                             Case{"DissolvesIntoTrimmedTakes", one_after_another({30, 1}, 60, 3, 0.5, 40)},
                             Case{"AnUpperClipEndsInADissolve", an_upper_clip_ending_in_a_fade()}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });
}  // namespace

}  // namespace velmora
