#include "commands/edit/render_failure.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {
// What ffmpeg 5 writes about real failures, abridged to the lines that matter.
const std::deque<std::string> kBanner = {
    "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers",
    "libpostproc    56.  6.100 / 56.  6.100",
};

std::deque<std::string> after_banner(std::initializer_list<std::string> lines) {
    std::deque<std::string> all = kBanner;
    all.insert(all.end(), lines);
    return all;
}

TEST(RenderFailure, TheLineNamingTheCauseIsPicked) {
    const std::vector<std::string> args = {"-y", "-ss", "0.000", "-i", "/m/notes.mp4", "-f", "mp4", "/out/x.mp4"};
    struct Case {
        std::string name;
        std::deque<std::string> lines;
        std::string picked;
    };
    const std::vector<Case> cases = {
        {"an input that is no video",
         after_banner({"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] moov atom not found",
                       "/m/notes.mp4: Invalid data found when processing input"}),
         "/m/notes.mp4: Invalid data found when processing input"},
        {"a destination that cannot be written",
         after_banner(
             {"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/m/notes.mp4':", "/out/x.mp4: No such file or directory"}),
         "/out/x.mp4: No such file or directory"},
        {"a filter refusing its settings: the first of its lines",
         after_banner({"Press [q] to stop, [?] for help",
                       "[Parsed_boxblur_2 @ 0x56] Invalid luma_param radius value 22, must be >= 0 and <= 18",
                       "[Parsed_boxblur_2 @ 0x56] Failed to configure input pad on Parsed_boxblur_2",
                       "Error reinitializing filters!", "Conversion failed!"}),
         "[Parsed_boxblur_2 @ 0x56] Invalid luma_param radius value 22, must be >= 0 and <= 18"},
        {"anything else: the last line before the summary",
         after_banner({"Error while decoding stream #0:0: Invalid data", "Conversion failed!"}),
         "Error while decoding stream #0:0: Invalid data"},
        {"a path that only starts like an argument",
         after_banner({"/m/notes.mp4.bak: gone", "Error while opening decoder"}), "Error while opening decoder"},
        {"nothing said", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(edit::failure_line(c.lines, args), c.picked) << c.name;
}
}  // namespace

}  // namespace velmora
