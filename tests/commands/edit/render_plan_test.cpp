/*
 * Checks, as text, the ffmpeg command lines and filter graphs that edit::plan_render makes from
 * clips. The helpers build media and overlay clips, and a Plan turns them into steps and hands out
 * the arguments and graph of the last one, in which the tests look for fragments. The calculations
 * behind the graph, such as fade lengths, thread counts, frame sizes and colours, are also called
 * directly with tables of values. The last tests follow the overlays into the text files and
 * pieces that draw them, and ask the machine for the fonts they need.
 */
#include "commands/edit/render_plan.h"

#include "commands/edit/fonts.h"
#include "commands/edit/overlays.h"
#include "support/devcloud_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <thread>

namespace velmora {

namespace {
using edit::EditClip;

// The path is relative and resolved against the root of the store. No such file is created, as
// planning works from the values given here.
EditClip media(int64_t track, double start, double length, const std::string& transition = "none",
               double transition_dur = 0.5) {
    EditClip c;
    c.file_path = "m/a.mp4";
    c.kind = edit::ClipKind::Av;
    c.track = track;
    c.start_s = start;
    c.src_duration = length;
    c.transition = transition;
    c.transition_dur = transition_dur;
    return c;
}

// Starts from a media clip of no length and takes away its file, so out_s alone gives the overlay
// its two seconds. The default height is 0.88 of the frame, measured from the top.
EditClip overlay(const std::string& kind, const std::string& text, double y = 0.88) {
    EditClip c = media(5, 0, 0);
    c.file_path.clear();
    c.kind = edit::clip_kind(kind);
    c.text = text;
    c.out_s = 2;
    c.pos_y = y;
    return c;
}

struct Plan {
    // The order of the members matters, since they are built from top to bottom: the store needs
    // the directory's path and the plan needs the store.
    TempDir root;
    MediaStore store{root.path()};
    edit::RenderPlan plan;
    // Every file carries sound unless its path is listed as silent. The graphs below are the
    // stacked layout's unless asked otherwise; the joined one is held to the same frames by
    // the render tests.
    Plan(const std::vector<EditClip>& clips, const std::string& aspect = "9:16",
         const std::vector<edit::EditTrack>& tracks = {}, const std::set<std::string>& silent_files = {},
         edit::PictureLayout layout = edit::PictureLayout::Stacked)
        : plan(edit::plan_render(
              clips, tracks, aspect, 720, store, "/out/x.mp4",
              [&](const EditClip& c) { return silent_files.count(c.file_path) > 0; }, layout)) {}
    // The command line of a render in one piece.
    const std::vector<std::string>& args() const { return plan.steps.back().args; }
    // The graph is the argument that follows the option. A command without one throws, so a test
    // cannot go on with an empty graph in which an unwanted fragment would be absent anyway.
    const std::string& graph() const {
        for (size_t i = 0; i + 1 < args().size(); ++i)
            if (args()[i] == "-filter_complex") return args()[i + 1];
        throw std::runtime_error("no graph");
    }
};

TEST(RenderPlan, OnePictureClipMakesTheWholeCommandLine) {
    Plan p({media(0, 0, 2)});
    // Two seconds at 30 frames a second make the 60 frames of the base and of the clip. The
    // overlay's window is moved back by half a frame, 1/60 s: frame 59 at 1.9667 s falls inside
    // and frame 60 at 2 s outside, with no time near enough to an edge for rounding to matter.
    const std::string graph =
        "color=black:s=720x1280:r=30,trim=end_frame=60[base];"
        "[0:v]trim=end=2.000,fps=30:start_time=0,"
        "scale=720:1280:force_original_aspect_ratio=decrease,pad=720:1280:(ow-iw)/2:(oh-ih)/2,setsar=1,"
        "format=yuv420p,setpts=PTS+0,trim=end_pts=60[v0];"
        "[0:a]atrim=duration=2.000,asetpts=PTS-STARTPTS,aresample=44100,adelay=0S:all=1[a0];"
        "[base][v0]overlay=enable='between(t,-0.0167,1.9833)'[b0];[b0]null[vo];"
        "[a0]amix=inputs=1:normalize=0:duration=longest,apad=whole_dur=2.000[ao]";
    const std::string threads = std::to_string(edit::render_threads());
    std::vector<std::string> args = {"-y", "-loglevel", "level+info", "-filter_complex_threads", threads};
    // Placed before -i, this thread count applies to decoding that file. The one after the graph
    // belongs to the encoder.
    args.insert(args.end(), {"-threads", "1", "-ss", "0.000", "-i", (p.root.path() / "m/a.mp4").string()});
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[vo]", "-map", "[ao]", "-c:a", "aac"});
    const std::string ahead = "lookahead-threads=" + std::to_string(edit::lookahead_threads(edit::render_threads()));
    args.insert(args.end(), {"-c:v", "libx264", "-threads", threads, "-x264-params", ahead, "-pix_fmt", "yuv420p"});
    args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-progress", "pipe:1", "-nostats", "-f", "mp4", "/out/x.mp4"});
    ASSERT_EQ(p.plan.steps.size(), 1u);
    EXPECT_EQ(p.args(), args);
    EXPECT_DOUBLE_EQ(p.plan.duration, 2.0);
    // Without a text to draw, no directory for text files is made.
    EXPECT_FALSE(p.plan.text_dir);
}

TEST(RenderPlan, SilentClipsKeepTheirInputButAddNoSound) {
    EditClip muted_audio = media(1, 0, 3);
    muted_audio.kind = edit::ClipKind::Audio;
    muted_audio.muted = 1;
    // The order in the list below gives the input numbers: loud is 0, quiet 1, negative 2, the
    // muted audio 3 and the clip on the muted track 4.
    EditClip loud = media(0, 0, 2), quiet = media(0, 2, 2), negative = media(0, 4, 2), on_muted_track = media(7, 0, 2);
    // A volume of 1.002 is written into the graph, 1.0005 is near enough to 1 to need no filter,
    // and a negative one is raised to 0.
    loud.volume = 1.002;
    quiet.volume = 1.0005;
    negative.volume = -0.5;
    Plan p({loud, quiet, negative, muted_audio, on_muted_track}, "9:16", {{7, "video", 0, 1}});
    // The silent clips stay among the inputs, because the graph refers to files by their position
    // and leaving one out would shift the numbers after it.
    EXPECT_EQ(std::count(p.args().begin(), p.args().end(), "-i"), 5);
    const std::string& g = p.graph();
    EXPECT_NE(g.find("aresample=44100,volume=1.002,adelay=0S:all=1[a0]"), std::string::npos) << g;
    // Delays are counted in samples: a start at 2 s is 2 * 44100 = 88200, and one at 4 s is
    // 176400.
    EXPECT_NE(g.find("aresample=44100,adelay=88200S:all=1[a1]"), std::string::npos) << g;
    EXPECT_NE(g.find("aresample=44100,volume=0.000,adelay=176400S:all=1[a2]"), std::string::npos) << g;
    EXPECT_EQ(g.find("[3:a]"), std::string::npos) << g;
    EXPECT_EQ(g.find("[4:a]"), std::string::npos) << g;
    EXPECT_EQ(g.find("[3:v]"), std::string::npos) << g;  // sound only
    EXPECT_NE(g.find("[4:v]"), std::string::npos) << g;  // a muted track keeps its picture
    EXPECT_NE(g.find("[a0][a1][a2]amix=inputs=3:"), std::string::npos) << g;

    // With no sound left, an empty mix would not be a valid filter, so the sound is switched off
    // with -an instead.
    Plan silent({on_muted_track}, "9:16", {{7, "video", 0, 1}});
    EXPECT_NE(std::find(silent.args().begin(), silent.args().end(), "-an"), silent.args().end());
    EXPECT_EQ(silent.graph().find("amix"), std::string::npos);
}

// A file without a sound stream would make ffmpeg refuse the whole graph ("matches no streams").
TEST(RenderPlan, FilesWithoutSoundAreLeftOutOfTheMix) {
    EditClip mute_file = media(0, 0, 2), sounding = media(0, 2, 2);
    mute_file.file_path = "m/silent.mp4";
    // The silent file is still input 0 for its picture. The sound of the other clip keeps the
    // label a1, after the clip's position, although it is the only one in the mix.
    Plan mixed({mute_file, sounding}, "9:16", {}, {"m/silent.mp4"});
    EXPECT_EQ(mixed.graph().find("[0:a]"), std::string::npos) << mixed.graph();
    EXPECT_NE(mixed.graph().find("[0:v]"), std::string::npos) << mixed.graph();
    EXPECT_NE(mixed.graph().find("[a1]amix=inputs=1:"), std::string::npos) << mixed.graph();

    Plan only_silent({mute_file}, "9:16", {}, {"m/silent.mp4"});
    EXPECT_NE(std::find(only_silent.args().begin(), only_silent.args().end(), "-an"), only_silent.args().end());
    EXPECT_EQ(only_silent.graph().find("amix"), std::string::npos);
}

TEST(RenderPlan, FadesReachBackOverAnAbuttingClip) {
    struct Case {
        std::string name;
        std::vector<EditClip> clips;
        double lead;
    };
    // A gap of 0.05 s still counts as abutting and one of 0.1 s does not. The fade is kept 0.05 s
    // shorter than either clip, so a predecessor of 0.3 s allows 0.25 and a new clip of 0.4 s
    // allows 0.35, and a length of zero is raised to 0.1.
    const std::vector<Case> cases = {
        {"predecessor ends 0.05 s before", {media(0, 0, 2), media(0, 2.05, 3, "fade")}, 0.5},
        {"predecessor ends 0.1 s before", {media(0, 0, 2), media(0, 2.1, 3, "fade")}, 0},
        {"no transition", {media(0, 0, 2), media(0, 2, 3, "none")}, 0},
        {"any name fades, a zero length still 0.1 s", {media(0, 0, 2), media(0, 2, 3, "zoomin", 0)}, 0.1},
        {"predecessor on another track", {media(1, 0, 2), media(0, 2, 3, "fade")}, 0},
        {"short predecessor", {media(0, 0, 0.3), media(0, 0.3, 3, "fade")}, 0.25},
        {"long transition, short clip", {media(0, 0, 2), media(0, 2, 0.4, "fade", 5)}, 0.35},
    };
    for (const auto& c : cases) {
        const auto leads = edit::fade_leads(c.clips);
        EXPECT_NEAR(leads[1], c.lead, 1e-9) << c.name;
        EXPECT_EQ(leads[0], 0) << c.name;
    }
    // The clip fades in from its own start while the one before holds its last frame under it.
    Plan p({media(0, 0, 2), media(0, 2, 3, "fade")});
    // The clip is placed at frame 60, its own start at 2 s, and ends at frame 150. The fade counts
    // from the clip's first frame, so it has to come before the shift by PTS+60.
    EXPECT_NE(p.graph().find("format=yuva420p,fade=t=in:st=0:d=0.500:alpha=1,"
                             "setpts=PTS+60,trim=end_pts=150[v1]"),
              std::string::npos);
    // The sound is not moved by the fade: 88200 samples are the clip's start at 2 s.
    EXPECT_NE(p.graph().find("adelay=88200S:all=1[a1]"), std::string::npos);
    // The first clip ends at 2 s but stays on to 2.5167 s, half a frame past frame 75. It
    // therefore lies under all 16 frames of the fade, from 60 to 75.
    EXPECT_NE(p.graph().find("[base][v0]overlay=enable='between(t,-0.0167,2.5167)'[b0]"), std::string::npos);
    EXPECT_NE(p.graph().find("[b0][v1]overlay=enable='between(t,1.9833,4.9833)'[b1]"), std::string::npos);
}

TEST(RenderPlan, EachClipHoldsUnderTheFadeOfTheClipAfterIt) {
    struct Case {
        std::string name;
        std::vector<EditClip> clips;
        std::vector<double> holds;
    };
    // A hold is the next clip's fade plus the gap before it: 0.5 after a gap of 0.05 gives 0.55.
    // The last clip has nothing to hold for and gets 0, as does a clip whose follower is on
    // another track.
    const std::vector<Case> cases = {
        {"fades in a row", {media(0, 0, 2), media(0, 2, 2, "fade"), media(0, 4, 2, "fade", 0.3)}, {0.5, 0.3, 0}},
        {"a gap of 0.05 s held over too", {media(0, 0, 2), media(0, 2.05, 3, "fade")}, {0.55, 0}},
        {"no transition", {media(0, 0, 2), media(0, 2, 3)}, {0, 0}},
        {"another track", {media(1, 0, 2), media(0, 2, 3, "fade")}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The holds are worked out from the leads, so both have to come from the same list of
        // clips in the same order.
        const auto holds = edit::fade_holds(c.clips, edit::fade_leads(c.clips));
        ASSERT_EQ(holds.size(), c.holds.size()) << c.name;
        for (size_t i = 0; i < holds.size(); ++i) EXPECT_NEAR(holds[i], c.holds[i], 1e-9) << c.name << " clip " << i;
    }
}

// Joined wherever every picture shows in consecutive stretches and no frame has more than
// two layers; stacked otherwise, and wherever sounds overlap.
TEST(RenderPlan, TimelinesAreJoinedWherePossibleAndStackedOtherwise) {
    const auto muted = [](EditClip c) {
        c.muted = 1;
        return c;
    };
    const auto sound_only = [](int64_t track, double start, double length) {
        EditClip c = media(track, start, length);
        c.kind = edit::ClipKind::Audio;
        return c;
    };
    struct Case {
        std::string name;
        std::vector<EditClip> clips;
        std::optional<int> stretches;  // none when stacked
    };
    // Three clips with two fades give five stretches. The fade after a sound gives three: a second
    // of black, the fade itself and the rest of the clip.
    const std::vector<Case> cases = {
        {"back to back", {media(0, 0, 2), media(0, 2, 2)}, 2},
        {"fades in a row: each clip, and each fade between",
         {media(0, 0, 2), media(0, 2, 2, "fade"), media(0, 4, 2, "fade")},
         5},
        {"a fade over black after a sound", {sound_only(0, 0, 1), media(0, 1, 2, "fade")}, 3},
        {"a lower clip showing again after an upper one", {media(0, 0, 3), muted(media(1, 1, 1))}, std::nullopt},
        {"overlapping sounds", {media(0, 0, 2), media(1, 1, 2)}, std::nullopt},
        // Each upper clip fades in after a sound on its track, so over what lies beneath.
        {"a fade over a clip still fading in",
         {muted(media(0, 0, 3)), muted(sound_only(1, 0, 0.5)), muted(media(1, 0.5, 2, "fade")),
          muted(sound_only(2, 0, 0.7)), muted(media(2, 0.7, 2, "fade"))},
         std::nullopt},
    };
    for (const auto& c : cases) {
        Plan p(c.clips, "16:9", {}, {}, edit::PictureLayout::JoinWherePossible);
        // The number of joined parts shows how the timeline was divided. A stacked graph is
        // recognised by its first picture being laid straight on the base.
        if (c.stretches)
            EXPECT_NE(
                p.graph().find("concat=n=" + std::to_string(*c.stretches) + ":v=1:a=0,settb=1/30,setpts=N[base];"),
                std::string::npos)
                << c.name << ": " << p.graph();
        else EXPECT_NE(p.graph().find("[base][v0]overlay="), std::string::npos) << c.name << ": " << p.graph();
    }
    // A fade blends only its own frames: the held end of the clip before under the start of the
    // next, which alone carries a transparency, timed from the clip's first frame.
    Plan fades({media(0, 0, 2), media(0, 2, 2, "fade")}, "16:9", {}, {}, edit::PictureLayout::JoinWherePossible);
    // The first clip is needed twice, for its own stretch and under the fade, hence the split. Its
    // last frame is repeated first, so that there are frames from 60 on to lay under the next
    // clip.
    EXPECT_NE(fades.graph().find("tpad=stop=-1:stop_mode=clone,split=2[j0_0][j0_1];"), std::string::npos);
    // The fade has 16 frames, 60 to 75, because end_pts is not included. The second clip is
    // shifted to begin at 0 before the fade filter, whose st=0 refers to the clip's first frame.
    EXPECT_NE(fades.graph().find("[j0_1]trim=start_pts=60:end_pts=76,setpts=PTS-STARTPTS[u1];"
                                 "[j1_0]trim=start_pts=60:end_pts=76,setpts=PTS-60,format=yuva420p,"
                                 "fade=t=in:st=0:d=0.500:alpha=1,setpts=PTS-STARTPTS[o1];[u1][o1]overlay[s1];"),
              std::string::npos)
        << fades.graph();
    // The first and the last occurrence are the same one, so the costlier format with transparency
    // is used for the fade's stretch and nowhere else.
    EXPECT_EQ(fades.graph().find("yuva420p"), fades.graph().rfind("yuva420p")) << fades.graph();
}

// ffmpeg would encode with one and a half threads per CPU of the machine; a render takes the
// CPUs it may run on, at most eight, and decodes each file on one thread.
TEST(RenderPlan, ThreadsFollowTheUsableCpusUpToABound) {
    EXPECT_GE(edit::render_threads(), 1u);
    EXPECT_LE(edit::render_threads(), edit::kMaxRenderThreads);
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<std::string> pinned;
    // A process id of 0 means the calling thread on Linux, so the limit is set on a thread of its
    // own and the rest of the tests keep their CPUs. The plan must be made in there too, or it
    // would count the full set.
    std::thread([&] {
        cpu_set_t two;
        CPU_ZERO(&two);
        // Takes the first two CPUs this process may use, which need not be 0 and 1 in a container.
        // If the limit is refused, pinned stays empty and the assertion below fails.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
        if (::sched_setaffinity(0, sizeof two, &two) == 0) pinned = Plan({media(0, 0, 2), media(0, 2, 2)}).args();
    }).join();
    ASSERT_FALSE(pinned.empty());
    // A machine with a single usable CPU can pin only that one, so the expected count follows the
    // set.
    const std::string expected = std::to_string(std::min(CPU_COUNT(&all), 2));
    // Collects the values of an option in the order they appear, which tells the decoders'
    // -threads from the encoder's.
    const auto after = [&](const std::string& option) {
        std::vector<std::string> values;
        for (size_t i = 0; i + 1 < pinned.size(); ++i)
            if (pinned[i] == option) values.push_back(pinned[i + 1]);
        return values;
    };
    EXPECT_EQ(after("-filter_complex_threads"), std::vector<std::string>{expected});
    // Each file's decoder, then the encoder.
    EXPECT_EQ(after("-threads"), (std::vector<std::string>{"1", "1", expected}));
    EXPECT_EQ(
        after("-x264-params"),
        std::vector<std::string>{"lookahead-threads=" + std::to_string(edit::lookahead_threads(std::stoul(expected)))});
    // Half the encoding threads look ahead, so that the look-ahead keeps pace with them.
    for (const auto& [threads, ahead] : {std::pair<size_t, size_t>{1, 1}, {2, 1}, {4, 2}, {6, 3}})
        EXPECT_EQ(edit::lookahead_threads(threads), ahead) << threads;
}

TEST(RenderPlan, FrameSizesFollowTheAspectAndTheBase) {
    // Heights below 1080 give the 720 size and larger ones the 1080 size, so 1079 falls to 720 and
    // 2000 to 1080. An unknown aspect gives the upright frame, and so does "16:9 " with its
    // trailing space, as the name must match exactly.
    const std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>> cases = {
        {"16:9", 720, 1280, 720},  {"16:9", 1080, 1920, 1080}, {"1:1", 2000, 1080, 1080},
        {"9:16", 1079, 720, 1280}, {"4:3", 720, 720, 1280},    {"16:9 ", 720, 720, 1280},
    };
    for (const auto& [aspect, height, w, h] : cases) {
        const auto f = edit::output_size(aspect, height);
        EXPECT_EQ(std::make_pair(f.width, f.height), std::make_pair(w, h)) << aspect << " " << height;
    }
}

TEST(RenderPlan, DestinationsThatFfmpegCouldMisreadGetTheFilePrefix) {
    // A leading dash would be read as an option and a colon before the first slash as a protocol.
    // After a slash the colon is part of a file name, so those paths stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-y.mp4", "file:-y.mp4"},
        {"pipe:1", "file:pipe:1"},
        {"tcp://host:1/x.mp4", "file:tcp://host:1/x.mp4"},
        {"/home/a/b:c.mp4", "/home/a/b:c.mp4"},
        {"out.mp4", "out.mp4"},
        {"dir/a:b.mp4", "dir/a:b.mp4"},
    };
    for (const auto& [dest, arg] : cases) EXPECT_EQ(edit::output_target(dest), arg) << dest;
}

TEST(Overlays, ColoursBecomeFilterColoursOrWhite) {
    // Six or eight hex digits after # become 0x, with spaces around them removed. Other plain
    // words pass unchanged, while characters with a meaning in a filter graph, such as a colon,
    // quote or bracket, turn the colour into white, so that a colour cannot add options or
    // filters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" #ff0000 ", "0xff0000"},
        {"#FF000080", "0xFF000080"},
        {"#FFF", "#FFF"},
        {"red", "red"},
        {"#ff00zz", "#ff00zz"},
        {"", "white"},
        {" \t", "white"},
        {"red@0.5", "white"},
        {"white:fontsize=99", "white"},
        {"red'[x];", "white"},
        {"红色", "white"},
    };
    for (const auto& [colour, filter] : cases) EXPECT_EQ(edit::hex_color(colour), filter) << colour;
}

TEST(Overlays, MosaicsCutTheirBoxInsideTheFrame) {
    // The width of 0.5 gives 360 of 720 pixels and, for a circle, also sets the height of 640 of
    // 1280; the h of 0.1 plays no part. The mask keeps pixels within 180 of the centre, as 180
    // squared is 32400.
    Plan disc({media(0, 0, 2), overlay("mosaic", R"({"shape":"circle","w":0.5,"h":0.1})", 0.5)});
    EXPECT_NE(
        disc.graph().find("[b0]split[mb0][ms0];[ms0]crop=360:640:180:320,scale=43:77,scale=360:640:flags=neighbor,"
                          "setsar=1,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lte((X-180.0)^2+"
                          "(Y-320.0)^2,32400.0),255,0)'[mm0];[mb0][mm0]overlay=180:320:enable='gte(t,-0.0167)*"
                          "lt(t,1.9833)'[mo0];[mo0]null[vo]"),
        std::string::npos)
        << disc.graph();

    // Width 5 is cut to the full 720 pixels and height 0 raised to 26. Centred on the bottom edge,
    // the box would hang out of the frame, so it moves up to 1280 - 26 = 1254.
    EditClip edge = overlay("mosaic", R"({"style":"blur","w":5,"h":0,"strength":1})", 1.0);
    edge.pos_x = 1.0;
    EditClip tiny = overlay("mosaic", R"({"style":"blur","w":0.0195,"h":0.0203,"strength":0.03})", 0.5);
    // Text that is not JSON still gives a mosaic with default values: 216 by 384 is 0.3 of each
    // side, centred at 252 and 448.
    Plan p({media(0, 0, 2), edge, tiny, overlay("mosaic", "not json", 0.5)});
    const std::string& g = p.graph();
    // Each plane's radius stays within half its smaller side: the chroma planes are half size.
    EXPECT_NE(g.find("crop=720:26:0:1254,boxblur=13:1:6:1,setsar=1[mm0]"), std::string::npos) << g;
    // The width is 0.0195 * 720 = 14 and the height 0.0203 * 1280 = 26. Centred, the box starts at
    // 360 - 7 = 353 and 640 - 13 = 627.
    EXPECT_NE(g.find("[mo0]split[mb1][ms1];[ms1]crop=14:26:353:627,boxblur=2:1:2:1"), std::string::npos) << g;
    EXPECT_NE(g.find("[ms2]crop=216:384:252:448,scale=26:46,scale=216:384:flags=neighbor,setsar=1[mm2]"),
              std::string::npos)
        << g;
}

TEST(Overlays, TextLinesAreCentredAndNumberedAcrossSubtitlesAndTexts) {
    // The empty line in the first subtitle is dropped and the blank subtitle draws nothing, so
    // three lines and the two of the text make five, numbered 0 to 4 across both kinds.
    Plan p({media(0, 0, 2), overlay("subtitle", "第一行\n\n第二行\n第三行"), overlay("subtitle", " \n "),
            overlay("text", R"({"content":"甲\n乙","size":0.001,"color":"#00ff00"})", 0.2)});
    const std::string& g = p.graph();
    ASSERT_TRUE(p.plan.text_dir);
    for (int i = 0; i < 5; ++i) EXPECT_NE(g.find("[txt" + std::to_string(i) + "]"), std::string::npos) << g;
    EXPECT_EQ(g.find("[txt5]"), std::string::npos) << g;
    EXPECT_NE(g.find("[txt4]null[vo]"), std::string::npos) << g;
    // Lines are spread about the chosen height: of three, the first sits 52.5 pixels above it and
    // the second exactly on it.
    EXPECT_NE(g.find("fontsize=41:borderw=3:bordercolor=black@0.9:x=(w-text_w)/2+w*0.0000:y=h*0.8800+(-52.5)"),
              std::string::npos)
        << g;
    EXPECT_NE(g.find("y=h*0.8800+(0.0)"), std::string::npos) << g;
    EXPECT_NE(g.find("fontcolor=0x00ff00:fontsize=26:"), std::string::npos) << g;  // 0.02 of 1280
    // Without this, drawtext would treat a percent sign in the user's text as the start of an
    // expression.
    EXPECT_NE(g.find("expansion=none"), std::string::npos);

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(p.plan.text_dir->path()))
        files.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"s0_0.txt", "s0_1.txt", "s0_2.txt", "t0_0.txt", "t0_1.txt"}));

    // The path is copied first, because it cannot be asked for once the directory object is gone.
    // Dropping that object deletes the files, so a plan must be kept until its render has ended.
    const auto dir = p.plan.text_dir->path();
    p.plan.text_dir.reset();
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(Overlays, EachPieceOfALongRenderDrawsOnlyTheOverlaysShownInIt) {
    // Times are given as start and end, while out_s wants a length: 9 to 12 becomes a start of 9
    // and an out_s of 3.
    const auto timed = [](const std::string& kind, const std::string& text, double start, double end) {
        EditClip c = overlay(kind, text);
        c.start_s = start;
        c.out_s = end - start;
        return c;
    };
    TempDir root;
    const MediaStore store{root.path()};
    // Three pieces of 10 s; the second line crosses the first cut, the box lasts throughout.
    const auto plan = edit::plan_render(
        {media(0, 0, 10), media(0, 10, 10), media(0, 20, 10), timed("subtitle", "一", 1, 3),
         timed("subtitle", "二", 9, 12), timed("subtitle", "三", 25, 27), timed("mosaic", "{}", 0, 30)},
        {}, "9:16", 720, store, "/out/x.mp4", [](const EditClip&) { return true; },
        edit::PictureLayout::JoinWherePossible, 10);
    std::vector<std::pair<int, int>> drawn;  // lines and boxes of each piece
    for (const auto& step : plan.steps) {
        const auto graph = std::find(step.args.begin(), step.args.end(), "-filter_complex");
        // The step that joins the pieces has no graph and draws nothing, so it is left out of the
        // counts.
        if (graph == step.args.end()) continue;
        const auto count = [&](const std::string& what) {
            int n = 0;
            // Moves on by one character after each match, which is enough since the searched names
            // cannot overlap themselves.
            for (size_t at = graph[1].find(what); at != std::string::npos; at = graph[1].find(what, at + 1)) ++n;
            return n;
        };
        drawn.emplace_back(count("drawtext="), count("crop="));
        // Each line keeps its own file, whichever pieces draw it.
        if (count("s1_0.txt") > 0) EXPECT_EQ(count("s0_0.txt") + count("s2_0.txt"), drawn.size() == 1 ? 1 : 0);
    }
    // The first piece has the lines of 1 to 3 s and 9 to 12 s, the second only the latter, the
    // third the line at 25 s. The box of 30 s is cut out once in each.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{2, 1}, {1, 1}, {1, 1}}));
}

TEST(Overlays, EveryFontKeyFindsAnInstalledFontWithChineseGlyphs) {
    std::vector<std::optional<std::string>> fonts = {edit::default_font()};
    // An unknown key must still lead to a usable font, since the key comes from the edit and may
    // name anything.
    for (const char* key : {"songti", "heiti", "kaiti", "pingfang", "unknown"})
        fonts.push_back(edit::text_fontfile(key));
    for (const auto& font : fonts) {
        ASSERT_TRUE(font);
        EXPECT_TRUE(std::filesystem::is_regular_file(*font)) << *font;
        // Asks fontconfig which languages the file covers. A font that exists but lacks Chinese
        // glyphs would render without an error and draw empty boxes, so finding the file is not
        // enough.
        const auto langs = test_support::run_command({"fc-query", "-f", "%{lang}\n", *font});
        EXPECT_NE(langs.output.find("zh-cn"), std::string::npos) << *font;
    }
}
}  // namespace

}  // namespace velmora
