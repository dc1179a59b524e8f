// One rule puts a time on the output's frame grid, and a render's pictures, sounds and
// overlays all follow it: a clip, its sound and a cue of the same start begin on one frame.
#include "commands/edit/frame_time.h"

#include "commands/edit/render_plan.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmora {

namespace {
using edit::EditClip;

struct FrameCase {
    double seconds;
    int64_t frame;
    const char* why;
};

const double kOneFrame = 1.0 / 30;
const FrameCase kTimes[] = {
    {0, 0, "the start"},
    {1.001, 30, "a millisecond past a frame: that frame"},
    {7.5009, 225, "0.027 of a frame past one"},
    {0.345, 10, "0.35 of a frame past one"},
    {1.345, 40, "between frames, nearer the earlier"},
    {49.0 / 24, 61, "a 24 fps frame time, a quarter frame past one"},
    {1.0166, 30, "just short of the half-frame edge"},
    {1.0167, 31, "just past the half-frame edge"},
    {2.05, 62, "on the half-frame edge: the later frame"},
    {0.5 + kOneFrame / 2, 16, "an edge computed in floating point"},
    {459 * kOneFrame, 459, "a sum of frame lengths, a hair off its frame time"},
    {15.3001, 459, "a stored time carrying rounding"},
    {2.0 - 1e-9, 60, "a hair before a frame time"},
    // Timelines' lengths: the frames up to the one the end falls on.
    {0.1, 3, "the shortest timeline"},
    {0.101, 3, "a millisecond longer"},
    {6.345, 190, "a length between frames"},
    {60.0, 1800, "a minute"},
    {183 * 1001.0 / 30000, 183, "183 frames at 29.97 a second"},
};

TEST(FrameTime, EachTimeFallsOnItsNearestFrameTheHalfFrameEdgeOnTheLater) {
    for (const auto& c : kTimes) EXPECT_EQ(edit::frame_at(c.seconds), c.frame) << c.seconds << ": " << c.why;
    // Frame times as sound samples, exact at the rates a render mixes at.
    EXPECT_EQ(edit::frame_samples(30, 44100), 44100);
    EXPECT_EQ(edit::frame_samples(225, 44100), 330750);
    EXPECT_EQ(edit::frame_samples(31, 16000), 16533);
}

// The plan of a clip starting at each time, with a dialogue line of the same start: the
// picture is stamped from the frame, the line's drawing begins half a frame before it and the
// sound is delayed to the frame's time (a render in one piece, so that all three are in one graph).
TEST(FrameTime, APictureItsSoundAndItsCueOfOneStartBeginOnOneFrame) {
    TempDir root;
    const MediaStore store{root.path()};
    for (const auto& c : kTimes) {
        SCOPED_TRACE(std::to_string(c.seconds) + ": " + c.why);
        EditClip picture;
        picture.file_path = "m/a.mp4";
        picture.start_s = c.seconds;
        picture.src_duration = 2;
        picture.transition = "none";
        EditClip line = picture;
        line.file_path.clear();
        line.kind = edit::ClipKind::Subtitle;
        line.text = "台词";
        line.track = 3;
        line.out_s = 1;
        const auto plan = edit::plan_render(
            {picture, line}, {}, "9:16", 720, store, "/out/x.mp4", [](const EditClip&) { return false; },
            edit::PictureLayout::Stacked, 1000);
        const auto& args = plan.steps.back().args;
        const std::string graph = *(std::find(args.begin(), args.end(), "-filter_complex") + 1);
        const std::string frame = std::to_string(c.frame);
        char edge[32];
        std::snprintf(edge, sizeof edge, "%.4f", (static_cast<double>(c.frame) - 0.5) / 30);
        EXPECT_NE(graph.find("setpts=PTS+" + frame + ","), std::string::npos) << graph;
        EXPECT_NE(graph.find("enable='gte(t," + std::string(edge) + ")"), std::string::npos) << graph;
        EXPECT_NE(graph.find("adelay=" + std::to_string(c.frame * 1470) + "S:"), std::string::npos) << graph;
    }
}
}  // namespace

}  // namespace velmora
