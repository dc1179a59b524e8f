#include "edit_fixture.h"

namespace {
using WorkflowTest = EditFixture;

// A new user's road: generated takes laid out from the shots, subtitled from their dialogue
// and rendered to an MP4 that carries the subtitles.
TEST_F(WorkflowTest, ShotsBecomeASubtitledVideo) {
    const std::string p = make_project("16:9");
    const std::string ep = make_episode(p, 1);
    const std::string first = make_shot(ep, 1, "小明：你好！"), second = make_shot(ep, 2, "旁白：再见。");
    select_take(first, make_take(first, stored(media_samples::coloured("red", 440)), 2.0));
    select_take(second, make_take(second, stored(media_samples::coloured("blue", 880)), 2.0));

    const Json laid = ok("edit_auto_import", {{"projectId", p}});
    ASSERT_EQ(laid["clips"].size(), 2u);
    ok("edit_gen_subtitles", {{"projectId", p}});
    EXPECT_EQ(subtitles(p), (std::vector<SubtitleRow>{{0.0, 2.0, "你好！", 1}, {2.0, 2.0, "再见。", 1}}));

    const auto out = render(p);
    const Json info = probe(out);
    ASSERT_EQ(info["streams"].size(), 2u);
    EXPECT_EQ(info["streams"][0]["width"], 1280);
    EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), 4.0, 0.15);
    for (double t : {1.0, 3.0}) {
        const Frame f = frame_at(out, t);
        // White letters on a red or blue picture raise the green channel only where they are drawn.
        EXPECT_GT(f.mean(1, 0.47, 0.86, 0.53, 0.90), 15) << t;
        EXPECT_LT(f.mean(1, 0.0, 0.0, 1.0, 0.5), 3) << t;
    }
}
}  // namespace
