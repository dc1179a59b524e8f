// The progress a render reports while it runs in pieces: the page's bar must rise through
// every ffmpeg step, never stand still for a whole step, and reach 100 only with the file in
// place.
#include "commands/edit/render_progress.h"

#include "commands/edit/render_plan.h"
#include "commands/edit/render_run.h"
#include "edit_fixture.h"
#include "support/own_user.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace velmora {

namespace {
using edit::EditClip;

EditClip clip(const std::filesystem::path& file, double start) {
    EditClip c;
    c.file_path = file.string();
    c.start_s = start;
    c.src_duration = 2;
    c.transition = "none";
    return c;
}

// A piece that opens many files sets up for seconds before ffmpeg reports any output: the bar
// moves on meanwhile, within the piece's set-up share, at the pace earlier pieces set up at.
TEST(RenderProgress, MovesThroughAPiecesSetUpAtThePaceOfTheOnesBefore) {
    using Clock = edit::RenderProgress::Clock;
    using std::chrono::milliseconds;
    const auto step = [](double seconds, size_t inputs) {
        edit::RenderStep s{{}, seconds, seconds};
        s.inputs = inputs;
        s.setup = static_cast<double>(inputs) * edit::kSetupPerInput;
        s.weight += s.setup;
        return s;
    };
    // The sound, two pieces of six and of two files, the join.
    const std::vector<edit::RenderStep> steps = {step(20, 0), step(10, 6), step(10, 2), step(20, 0)};
    double total = 0;
    for (const auto& s : steps) total += s.weight;
    const auto percent = [&](double share) { return share / total * 100; };
    std::vector<double> shown;
    edit::RenderProgress meter(steps, [&](double p) { shown.push_back(p); });
    const Clock::time_point t0{};

    meter.start(0, t0);
    meter.reached(20, t0 + milliseconds(500));
    const double sound = steps[0].weight, setup = steps[1].setup;
    EXPECT_DOUBLE_EQ(shown.back(), percent(sound));

    // The first piece sets up for 3 s, 0.5 s a file; the bar rises on every tick, short of the
    // set-up's share.
    meter.start(1, t0 + milliseconds(1000));
    size_t before = shown.size();
    for (int ms = 250; ms < 3000; ms += 250) meter.tick(t0 + milliseconds(1000 + ms));
    ASSERT_EQ(shown.size(), before + 11);
    for (size_t i = before; i < shown.size(); ++i) {
        EXPECT_GT(shown[i], shown[i - 1]);
        EXPECT_LT(shown[i], percent(sound + setup));
    }
    meter.reached(0, t0 + milliseconds(4000));
    EXPECT_DOUBLE_EQ(shown.back(), percent(sound + setup));
    before = shown.size();
    meter.tick(t0 + milliseconds(4250));  // set up: only ffmpeg's reports move the bar now
    EXPECT_EQ(shown.size(), before);
    meter.reached(5, t0 + milliseconds(5000));
    EXPECT_DOUBLE_EQ(shown.back(), percent(sound + setup + 5));

    // The second piece's two files are expected to take 1 s: by then about 1 - 1/e of its
    // share has gone by, and after ten times as long all but a hair.
    const double second = sound + steps[1].weight;
    meter.start(2, t0 + milliseconds(10000));
    meter.tick(t0 + milliseconds(11000));
    EXPECT_NEAR(shown.back(), percent(second + steps[2].setup * (1 - std::exp(-1.0))), 1e-9);
    meter.tick(t0 + milliseconds(20000));
    EXPECT_NEAR(shown.back(), percent(second + steps[2].setup), 0.01);

    // Never down, never past 99 before the end.
    meter.start(3, t0 + milliseconds(30000));
    meter.reached(20, t0 + milliseconds(31000));
    EXPECT_EQ(shown.back(), 99);
    before = shown.size();
    meter.reached(1, t0 + milliseconds(32000));
    EXPECT_EQ(shown.size(), before);
}

// A render whose meter the system refuses a thread for its ticks goes on: the bar then moves
// as ffmpeg reports.
TEST(RenderProgress, WithoutAThreadForItsTicksTheBarMovesAsFfmpegReports) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string report = own_user::in_child([](const own_user::ThreadCap& cap) {
        std::ostringstream said;
        const std::vector<edit::RenderStep> steps = {{{}, 20, 20}, {{}, 20, 20}};
        std::vector<double> shown;
        const edit::RenderProgress::Clock::time_point t0{};
        cap.impose();
        try {
            edit::RenderProgress meter(
                steps, [&](double p) { shown.push_back(p); }, std::chrono::milliseconds(1));
            meter.start(0, t0);
            meter.reached(10, t0 + std::chrono::seconds(1));
            meter.start(1, t0 + std::chrono::seconds(2));
            meter.reached(20, t0 + std::chrono::seconds(3));
        } catch (const std::exception& e) { said << "the meter failed: " << e.what() << "; "; }
        cap.lift();
        if (shown != std::vector<double>{25, 99}) {
            said << "shown:";
            for (const double p : shown) said << " " << p;
        }
        return said.str();
    });
    EXPECT_EQ(report, "");
}

TEST(RenderProgress, RisesThroughEveryStepOfAPieceByPieceRenderAndEndsWithTheFile) {
    TempDir dir;
    const MediaStore store{dir.path()};
    const auto red = media_samples::coloured("red", 440), blue = media_samples::coloured("blue", 880);
    // Three 2 s clips in pieces of a second: a piece per clip, with the sound and the join.
    const std::vector<EditClip> clips = {clip(red, 0), clip(blue, 2), clip(red, 4)};
    const auto dest = dir / "render.mp4";

    size_t steps = 0;
    double largest_share = 0;  // of the render's work, in percent, that one step does
    struct Report {
        double percent;
        bool file_in_place;
    };
    std::vector<Report> reports;
    edit::run_render(
        dest,
        [&](const std::string& output) {
            auto plan = edit::plan_render(
                clips, {}, "1:1", 720, store, output, [](const EditClip&) { return false; },
                edit::PictureLayout::JoinWherePossible, 1.0);
            double total = 0;
            for (const auto& step : plan.steps) total += step.weight;
            for (const auto& step : plan.steps) largest_share = std::max(largest_share, step.weight / total * 100);
            steps = plan.steps.size();
            return plan;
        },
        [&](double percent) {
            reports.push_back({percent, std::filesystem::exists(dest)});
        });

    ASSERT_GE(steps, 5u);  // the sound, three pieces, the join
    ASSERT_GE(reports.size(), steps);
    double before = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i) + " of " + std::to_string(reports.size()));
        const Report& r = reports[i];
        EXPECT_GE(r.percent, before);
        // A rise larger than one step's share means a step went by without a word.
        EXPECT_LE(r.percent - before, largest_share + 1e-6);
        const bool last = i + 1 == reports.size();
        EXPECT_EQ(r.file_in_place, last);
        if (!last) EXPECT_LE(r.percent, 99);
        before = r.percent;
    }
    EXPECT_EQ(reports.back().percent, 100);
}
}  // namespace

}  // namespace velmora
