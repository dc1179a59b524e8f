// The progress a render reports while it runs in pieces: the page's bar must rise through
// every ffmpeg step, never stand still for a whole step, and reach 100 only with the file in
// place.
#include "commands/edit/render_plan.h"
#include "commands/edit/render_run.h"
#include "edit_fixture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>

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
