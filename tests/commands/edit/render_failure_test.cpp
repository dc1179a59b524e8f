/*
 * Feeds ffmpeg output lines to the two functions that explain a failed render and compares the
 * text they return. edit::failure_line picks one line with the help of the command's arguments,
 * and edit::failure_cause also weighs the signal and the exit code. The lines come in two forms:
 * plain, where wording and position point to the cause, and tagged with a level such as [error],
 * where the level decides. Both tests are tables whose rows carry a name to show on failure.
 */
#include "commands/edit/render_failure.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {
// What ffmpeg 5 writes about real failures, abridged to the lines that matter.
const std::deque<std::string> kBanner = {
    "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers",
    "libpostproc    56.  6.100 / 56.  6.100",
};

// Puts the banner in front of a case's lines, since ffmpeg prints it first and the picker must
// pass over it. The constant is copied, so no case sees the lines of another.
std::deque<std::string> after_banner(std::initializer_list<std::string> lines) {
    std::deque<std::string> all = kBanner;
    all.insert(all.end(), lines);
    return all;
}

TEST(RenderFailure, TheLineNamingTheCauseIsPicked) {
    // The two paths matter here: a line that begins with an argument and a colon names the cause.
    // "/out/x.mp4: No such file or directory" is found through the last argument, while
    // "/m/notes.mp4.bak: gone" matches none.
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
        // With the level of each line: only the errors speak, their tags left out.
        {"levels: a failing input among the banner and the stream lists",
         {"[info] ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers",
          "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] [error] moov atom not found",
          "[error] /m/notes.mp4: Invalid data found when processing input"},
         "/m/notes.mp4: Invalid data found when processing input"},
        {"levels: a filter's error keeps the name of the filter",
         {"[info] Press [q] to stop, [?] for help",
          "[Parsed_boxblur_2 @ 0x56] [error] Invalid luma_param radius value 22, must be >= 0 and <= 18",
          "[error] Conversion failed!"},
         "[Parsed_boxblur_2 @ 0x56] Invalid luma_param radius value 22, must be >= 0 and <= 18"},
        {"levels: a warning when nothing failed louder",
         {"[info] Press [q] to stop, [?] for help", "[mp4 @ 0x57] [warning] Non-monotonous DTS",
          "[info] video:10kB audio:2kB"},
         "[mp4 @ 0x57] Non-monotonous DTS"},
        {"levels: the banner and the prompt alone say nothing",
         {"[info] ffmpeg version 5.1.9", "[info] Press [q] to stop, [?] for help"},
         ""},
    };
    // An empty result means that no cause was found, as with no lines at all or with info lines
    // alone.
    for (const auto& c : cases) EXPECT_EQ(edit::failure_line(c.lines, args), c.picked) << c.name;
}

// A killed ffmpeg says nothing more: the signal is the cause. One stopped by SIGTERM or SIGINT
// says which it received and ends with a code.
TEST(RenderFailure, TheCauseIsTheSignalTheLineOrTheExitCode) {
    const std::vector<std::string> args = {"-y", "-i", "/m/a.mp4", "/out/x.mp4"};
    // Both lines are tagged info, so they give no cause and leave the answer to the signal or the
    // exit code.
    const std::deque<std::string> prompt = {"[info] ffmpeg version 5.1.9", "[info] Press [q] to stop, [?] for help"};
    struct Case {
        std::string name;
        std::deque<std::string> lines;
        // A signal of 0 means that none killed the process. In the SIGTERM row it is 0 and the
        // code is 255, so the 15 in the message has to be read from ffmpeg's own line.
        int signal, exit_code;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"killed", prompt, 9, -1, "ffmpeg 被信号 SIGKILL (9) 终止"},
        {"stopped by SIGTERM",
         {"[info] Press [q] to stop", "[info] Exiting normally, received signal 15."},
         0,
         255,
         "ffmpeg 被信号 SIGTERM (15) 终止"},
        {"an error",
         {"[info] Press [q] to stop", "[error] /out/x.mp4: Permission denied"},
         0,
         1,
         "/out/x.mp4: Permission denied"},
        {"nothing said but the prompt", prompt, 0, 187, "ffmpeg 以退出码 187 结束"},
    };
    for (const auto& c : cases) EXPECT_EQ(edit::failure_cause(c.lines, args, c.signal, c.exit_code), c.cause) << c.name;
}
}  // namespace

}  // namespace velmora
