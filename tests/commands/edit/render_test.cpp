/*
 * Saves small timelines of generated media through the edit commands, exports them with ffmpeg and
 * measures the resulting files. Tests of the picture decode frames and compare channel means or
 * differences inside boxes given as fractions of the frame; tests of the sound measure loudness at
 * a frequency or the moment of onset. Expected times are worked out on a grid of 30 frames per
 * second. The remaining tests watch the export's events, its errors, the hidden file it writes
 * beside the destination, and what is left when ffmpeg or velmora is killed in the middle of a
 * render.
 */
#include "edit_fixture.h"
#include "render_processes.h"
#include "support/child_process.h"
#include "support/generated_take.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <signal.h>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using RenderTest = EditFixture;

struct Probed {
    int width = 0, height = 0;
    double duration = 0;
    std::vector<std::string> streams;
    std::map<std::string, double> stream_durations;  // by codec type
};

// Condenses the probe's JSON into the few values the tests compare. Durations arrive as strings,
// hence the std::stod calls. Streams keep their order in the file, so a comparison with {"h264",
// "aac"} also fixes that the picture comes first.
Probed summary(const fs::path& file) {
    const Json info = probe(file);
    Probed p;
    p.duration = std::stod(info["format"]["duration"].get<std::string>());
    for (const auto& s : info["streams"]) {
        p.streams.push_back(s["codec_name"]);
        // Keyed by type, so a later stream of the same type would replace an earlier one. A stream
        // that reports no duration counts as 0 instead of throwing.
        p.stream_durations[s["codec_type"]] = std::stod(s.value("duration", "0"));
        // The comma joins both assignments into one statement, so width and height are both under
        // the if.
        if (s["codec_type"] == "video") p.width = s["width"], p.height = s["height"];
    }
    return p;
}

// Runs a table of timelines through save, render and probe, checking frame size, length and which
// streams exist. A row expects an audio stream when something audible is on the timeline, or when
// a subtitle outlasts the sound and silence has to fill the rest.
TEST_F(RenderTest, TimelinesRenderAtTheirFrameSizeAndLength) {
    const auto red = [](EditFixture& f) { return f.media_clip(media_samples::coloured("red", 440), 0, 0); };
    const auto blue = [](EditFixture& f, double start, const Json& more) {
        return f.media_clip(media_samples::coloured("blue", 880), 0, start, more);
    };
    // One row of the table. The clips are a function of the fixture, so a row's clips are built
    // when its turn comes, while tracks holds the settings saved beside them.
    struct Case {
        std::string name, aspect;
        int32_t height;
        std::function<Json(EditFixture&)> clips;
        Json tracks;
        int width, frame_height;
        double duration;
        std::vector<std::string> streams;
    };
    // The dissolve lasts 0.5 s but takes nothing off the length: two clips of 2 s still expect 4.0
    // s, not 3.5.
    const Json fade = {{"transition", "dissolve"}, {"transition_dur", 0.5}};
    // A requested height below 1080 expects the 720 base and 1080 expects the larger one: 9:16 at
    // 1079 gives 720×1280, 1:1 at 1080 gives 1080×1080. The 4:3 row expects the same 720×1280 as
    // 9:16. Lengths are the latest end on the timeline: with the gap, 3 + 2 = 5.0; with the late
    // subtitle, 1.5 + 2 = 3.5.
    const std::vector<Case> cases = {
        {"one clip",
         "16:9",
         720,
         [&](EditFixture& f) { return Json::array({red(f)}); },  //
         Json::array(),
         1280,
         720,
         2.0,
         {"h264", "aac"}},
        {"a fade into the next clip, just below the 1080 base",
         "9:16",
         1079,
         [&](EditFixture& f) {
             return Json::array({red(f), blue(f, 2, fade)});
         },  //
         Json::array(),
         720,
         1280,
         4.0,
         {"h264", "aac"}},
        {"a gap, on the 1080 base",
         "1:1",
         1080,
         [&](EditFixture& f) {
             return Json::array({red(f), blue(f, 3, Json::object())});
         },  //
         Json::array(),
         1080,
         1080,
         5.0,
         {"h264", "aac"}},
        {"only a muted track: no sound",
         "4:3",
         720,
         [](EditFixture& f) { return Json::array({f.media_clip(media_samples::pattern(), 2, 0)}); },
         Json::array({EditFixture::track(2, "video", 1)}),
         720,
         1280,
         2.0,
         {"h264"}},
        {"a picture without sound left audible: no sound",
         "16:9",
         720,
         [](EditFixture& f) { return Json::array({f.media_clip(media_samples::pattern(), 0, 0)}); },  //
         Json::array(),
         1280,
         720,
         2.0,
         {"h264"}},
        {"a silent picture before one with sound",
         "16:9",
         720,
         [&](EditFixture& f) {
             return Json::array({f.media_clip(media_samples::pattern(), 0, 0), blue(f, 2, Json::object())});
         },
         Json::array(),
         1280,
         720,
         4.0,
         {"h264", "aac"}},
        {"a subtitle past the last sound: silence to its end",
         "16:9",
         720,
         [&](EditFixture& f) {
             return Json::array({red(f), clip("", 3, 1.5, {{"kind", "subtitle"}, {"text", "片尾"}, {"out_s", 2}})});
         },
         Json::array(),
         1280,
         720,
         3.5,
         {"h264", "aac"}},
        {"only sound: a black picture",
         "1:1",
         720,
         [](EditFixture& f) {
             return Json::array({f.media_clip(media_samples::tone(1000), 1, 0.5, {{"kind", "audio"}})});
         },
         Json::array(),
         720,
         720,
         3.5,
         {"h264", "aac"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = make_project(c.aspect);
        save(p, c.clips(*this), c.tracks);
        const Probed got = summary(render(p, c.height));
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.frame_height);
        // The container's length gets a loose tolerance of several frames; the comparison of sound
        // with picture below is the tight one.
        EXPECT_NEAR(got.duration, c.duration, 0.15);
        EXPECT_EQ(got.streams, c.streams);
        // The sound lasts as long as the picture, within a frame.
        if (got.stream_durations.count("audio"))
            EXPECT_NEAR(got.stream_durations.at("audio"), got.stream_durations.at("video"), 1.0 / 30);
    }
}

// Red's 440 Hz plays from 0 to 2 s, the 1000 Hz tone starts at 1 s at half volume, and blue's 3000
// Hz is muted from 2 s on. As each source has its own frequency, loudness at that frequency tells
// them apart even where they overlap. The windows stay 0.2 s clear of the changes, so an encoder's
// smear at an edge does not count.
TEST_F(RenderTest, SoundIsMixedAtEachClipsPlaceAndMutedClipsAreSilent) {
    const std::string p = make_project("1:1");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0),
                         media_clip(media_samples::coloured("blue", 3000), 0, 2, {{"muted", 1}}),
                         media_clip(media_samples::tone(1000), 1, 1, {{"kind", "audio"}, {"volume", 0.5}})}));
    const fs::path out = render(p);
    EXPECT_GT(loudness(out, 0.2, 0.8, 440), -35);
    EXPECT_LT(loudness(out, 0.2, 0.8, 1000), -55);  // the tone waits for its start
    EXPECT_GT(loudness(out, 1.2, 1.8, 440), -35);   // both at once
    EXPECT_GT(loudness(out, 1.2, 1.8, 1000), -35);
    EXPECT_LT(loudness(out, 2.2, 3.8, 3000), -55);  // muted
    EXPECT_GT(loudness(out, 2.2, 3.8, 1000), -35);
}

// When the file's sound first reaches half its loudest sample, in seconds: decoded whole, as a
// cut into a window would land on the codec's frames.
double sound_onset(const fs::path& file) {
    // Decoded to one channel of raw 32-bit floats at 44100 per second, so a sample's index divided
    // by 44100 is its time: index 441 is 0.01 s.
    const std::string raw =
        generated::run_ffmpeg({"-v", "error", "-i", file.string(), "-f", "f32le", "-ac", "1", "-ar", "44100", "-"});
    // The division drops any incomplete last sample, and copying the bytes avoids reading floats
    // through a char buffer.
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // The comparison is strict, so in a wholly silent file, where the peak is 0, no sample
    // qualifies and the result is the file's full length rather than 0.
    const auto first = std::find_if(samples.begin(), samples.end(), [&](float s) { return std::fabs(s) > peak / 2; });
    return static_cast<double>(first - samples.begin()) / 44100;
}

// A silent red clip up to `start`, then a blue clip with a tone and a dialogue line from
// `start`: the picture, the line and the sound change on the frame the start falls on. The
// sound's onset is measured against the same clip rendered from 0, which carries the encoder's
// own lag.
TEST_F(RenderTest, AClipItsLineAndItsSoundStartOnTheSameFrame) {
    // The baseline has the same blue clip at 0, where any onset is lag alone. Subtracting it below
    // leaves just the placement of the sound on the timeline.
    const std::string at_zero = make_project("1:1");
    save(at_zero, Json::array({media_clip(media_samples::coloured("blue", 880), 0, 0)}));
    const double lag = sound_onset(render(at_zero, 720, "onset0.mp4"));
    ASSERT_LT(lag, 0.03);
    // The start rounds to the nearest frame: 1.001 × 30 = 30.03 and 1.016 × 30 = 30.48 give 30,
    // while 1.018 × 30 = 30.54 gives 31. The last two rows sit on either side of the halfway
    // point.
    const struct {
        double start;
        int frame;
    } cases[] = {{1.001, 30}, {1.016, 30}, {1.018, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE("starting at " + std::to_string(c.start));
        const std::string p = make_project("1:1");
        // The red clip ends exactly where blue starts, so neither a gap nor an overlap can blur
        // the change. It is muted so that the first sound in the file is blue's.
        save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0, {{"out_s", c.start}, {"muted", 1}}),
                             media_clip(media_samples::coloured("blue", 880), 0, c.start),
                             clip("", 3, c.start, {{"kind", "subtitle"}, {"text", "台词台词台词"}, {"out_s", 0.9}})}));
        // The first two rows share the name onset30.mp4, so a row's measurements must be finished
        // before the next row renders.
        const fs::path out = render(p, 720, "onset" + std::to_string(c.frame) + ".mp4");
        const std::vector<Frame> frames = frames_of(out, 240, 240);
        // Stops the test before the indexing below could run past the end of a render that came
        // out too short.
        ASSERT_GT(frames.size(), static_cast<size_t>(c.frame));
        // Channels are 0 red, 1 green and 2 blue. The boxes for the picture stop at half height,
        // which keeps the subtitle near the bottom out of the colour means.
        const Frame &before = frames[c.frame - 1], &from = frames[c.frame];
        EXPECT_GT(before.mean(0, 0.1, 0.1, 0.9, 0.5), 150);  // red
        EXPECT_GT(from.mean(2, 0.1, 0.1, 0.9, 0.5), 150);    // blue
        EXPECT_LT(from.mean(0, 0.1, 0.1, 0.9, 0.5), 80);
        // The line's white letters lift the green of its band, absent from both colours.
        EXPECT_LT(before.mean(1, 0.35, 0.85, 0.65, 0.91), 4);
        EXPECT_GT(from.mean(1, 0.35, 0.85, 0.65, 0.91), 8);
        // The tolerance of 2 ms is far below a frame's 33 ms. Sound placed at the raw start of
        // 1.018 s would be about 15 ms off frame 31's time of 1.0333 s and fail, even though the
        // picture was right.
        EXPECT_NEAR(sound_onset(out) - lag, c.frame / 30.0, 0.002);
    }
}

// Adds helpers for tests that compare a render with overlays to the same render without them, so
// that whatever differs was drawn by an overlay.
class OverlayTest : public EditFixture {
protected:
    // Renders a 720×720 timeline of one background clip and the overlays; returns the frame at 1 s.
    Frame rendered(const fs::path& background, const Json& overlays, const Json& tracks = Json::array()) {
        // A new project and a new file name per call keep two renders in one test from touching
        // each other's timeline or output.
        const std::string p = make_project("1:1");
        Json clips = Json::array({media_clip(background, 0, 0, {{"muted", 1}})});
        for (const auto& o : overlays) clips.push_back(o);
        save(p, clips, tracks);
        return frame_at(render(p, 720, "render" + std::to_string(++renders_) + ".mp4"), 1.0);
    }
    // Builds an overlay lasting from 0 to 2 s, which covers the frame that rendered() samples at 1
    // s. The clip's text field is a string in either case: a plain string goes in as it is, while
    // a JSON object of settings is serialised first.
    static Json overlay(const std::string& kind, const Json& text, double x, double y, int64_t track = 3) {
        return clip("", track, 0,
                    {{"kind", kind},
                     {"text", text.is_string() ? text : Json(text.dump())},
                     {"out_s", 2},
                     {"pos_x", x},
                     {"pos_y", y}});
    }
    // Numbers the output files. The test framework builds a new fixture object for each test, so
    // the count starts again at 0.
    int renders_ = 0;
};

// Places a subtitle and two texts, then looks for a change in a box around each position and for
// none along the top edge. Percent signs, quotes, colons, semicolons and brackets in the title,
// and the line break in the subtitle, must reach the picture as text.
TEST_F(OverlayTest, SubtitlesAndTextsAreDrawnWhereTheyArePlaced) {
    const fs::path blue = media_samples::coloured("blue", 440);
    const Frame plain = rendered(blue, Json::array());
    const Frame drawn = rendered(
        blue, Json::array(
                  {overlay("subtitle", "字幕测试 Subtitle\n第二行", 0.5, 0.85),
                   overlay("text", {{"content", "标题 100% 'q' :;[x]"}, {"size", 0.1}, {"color", "#ff0000"}}, 0.5, 0.3),
                   overlay("text", {{"content", "角落"}, {"size", 0.08}, {"color", "red;drawbox"}}, 0.15, 0.6)}));
    EXPECT_GT(drawn.difference(plain, 0.38, 0.81, 0.62, 0.89), 4);                             // subtitle lines
    EXPECT_GT(drawn.mean(0, 0.2, 0.25, 0.8, 0.35), plain.mean(0, 0.2, 0.25, 0.8, 0.35) + 15);  // red title
    // A colour that could carry filter syntax is drawn white instead of breaking the render.
    EXPECT_GT(drawn.mean(1, 0.02, 0.55, 0.28, 0.65), plain.mean(1, 0.02, 0.55, 0.28, 0.65) + 15);
    EXPECT_LT(drawn.difference(plain, 0.0, 0.0, 1.0, 0.15), 2);  // nothing at the top
}

// Puts a subtitle, a text and a mosaic on one muted track, and a blank subtitle and a text that is
// not JSON on an unmuted one. Muting hides the first two but leaves the mosaic, and the blank or
// unparsable ones draw nothing and do not fail the render.
TEST_F(OverlayTest, OverlaysOnMutedTracksAndBlankTextsDrawNothingButMosaicsStay) {
    const fs::path pattern = media_samples::pattern();
    const Frame plain = rendered(pattern, Json::array());
    const Frame masked = rendered(
        pattern,
        Json::array({overlay("subtitle", "静音轨道", 0.5, 0.85, 4), overlay("text", {{"content", "静音"}}, 0.5, 0.6, 4),
                     overlay("subtitle", " \n ", 0.5, 0.2), overlay("text", "not json", 0.5, 0.3),
                     overlay("mosaic", {{"w", 0.4}, {"h", 0.3}, {"strength", 0.1}}, 0.5, 0.5, 4)}),
        Json::array({track(4, "mosaic", 1)}));
    // The position is the box's centre, so w 0.4 and h 0.3 at 0.5, 0.5 cover 0.3 to 0.7 across and
    // 0.35 to 0.65 down. This check lies inside that area, and the two below lie wholly outside
    // it.
    EXPECT_GT(masked.difference(plain, 0.35, 0.4, 0.65, 0.6), 8);  // the pixelated box
    EXPECT_LT(masked.difference(plain, 0.0, 0.7, 1.0, 1.0), 2);    // no subtitle, no text
    EXPECT_LT(masked.difference(plain, 0.0, 0.0, 1.0, 0.3), 2);
}

// At a cue change the outgoing cue's last frame is the one before the change and the incoming
// cue's first is the change's own frame: never both cues, never neither. Each row puts two cues
// of one kind side by side in a band of their own, the first from 0.2 s to the change, the
// second from the change to 1.8 s; each frame is compared with the same render without cues.
TEST_F(OverlayTest, AtACueChangeEachFrameShowsExactlyOneCue) {
    struct Change {
        std::string name, kind;
        double at;
        int first_frame_of_next;  // frames counted from 0 at 30 per second
    };
    // Each change falls on the nearest frame: 1.034 × 30 = 31.02 gives 31 and 1.345 × 30 = 40.35
    // gives 40. The product 0.1 * 7 is slightly above 0.7, so rounding up instead of to the
    // nearest would give 22 rather than 21.
    const std::vector<Change> changes = {
        {"subtitles at two thirds of a second, a frame time three decimals miss", "subtitle", 2.0 / 3, 20},
        {"subtitles at 1.034 s, a millisecond time within a millisecond of a frame", "subtitle", 1.034, 31},
        {"texts at half a second, a frame time written exactly", "text", 0.5, 15},
        {"mosaics at 0.7 s, held as 21.000000000000004 frames", "mosaic", 0.1 * 7, 21},
        {"texts between frames, at 1.345 s: the nearest frame", "text", 1.345, 40},
    };
    const int first_frame = 6, end_frame = 54;  // 0.2 s and 1.8 s
    // out_s is the cue's length here, not its end on the timeline. Adding to - from back to the
    // start can miss the change by a rounding error, so the outgoing cue's end and the incoming
    // cue's start may differ minutely and must still land on the same frame.
    const auto cue = [](const std::string& kind, double x, double y, double from, double to) {
        const Json text = kind == "subtitle" ? Json("测试字幕")
                          : kind == "text"   ? Json(Json{{"content", "字幕"}, {"size", 0.08}}.dump())
                                             : Json(Json{{"w", 0.2}, {"h", 0.12}, {"strength", 0.03}}.dump());
        return clip("", 3, from, {{"kind", kind}, {"text", text}, {"out_s", to - from}, {"pos_x", x}, {"pos_y", y}});
    };
    // Centres the rows at 0.1, 0.3, 0.5, 0.7 and 0.9. The boxes compared reach 0.06 either way, so
    // the first covers 0.04 to 0.16 and the second 0.24 to 0.36, and no row reads another's cues.
    const auto band = [](size_t row) { return 0.1 + 0.2 * static_cast<double>(row); };
    Json cues = Json::array();
    for (size_t r = 0; r < changes.size(); ++r) {
        cues.push_back(cue(changes[r].kind, 0.25, band(r), 0.2, changes[r].at));
        cues.push_back(cue(changes[r].kind, 0.75, band(r), changes[r].at, 1.8));
    }
    const auto render_frames = [&](const Json& overlays) {
        const std::string p = make_project("1:1");
        Json clips = Json::array({media_clip(media_samples::pattern(), 0, 0)});
        for (const auto& o : overlays) clips.push_back(o);
        save(p, clips);
        return frames_of(render(p, 720, "cues" + std::to_string(++renders_) + ".mp4"), 240, 240);
    };
    // Both renders share the background and its length, so frame k of one can be set against frame
    // k of the other.
    const std::vector<Frame> plain = render_frames(Json::array()), drawn = render_frames(cues);
    // Two seconds at 30 frames per second. Both sizes must hold before the loop below indexes 60
    // frames in each.
    ASSERT_EQ(plain.size(), 60u);
    ASSERT_EQ(drawn.size(), 60u);

    for (size_t r = 0; r < changes.size(); ++r) {
        SCOPED_TRACE(changes[r].name);
        const double y = band(r);
        // Gathers the bad frames of a row into one string, so a single failure shows whether a cue
        // came early, came late or flickered.
        std::string wrong;
        for (int k = 0; k < 60; ++k) {
            // The box is 0.2 by 0.12, the size of the mosaics above, centred on the cue.
            const auto shown = [&](double x) {
                return drawn[k].difference(plain[k], x - 0.1, y - 0.06, x + 0.1, y + 0.06) > 2.5;
            };
            const bool first = shown(0.25), second = shown(0.75);
            const int change = changes[r].first_frame_of_next;
            // Both ranges include their start and exclude their end. With the change at frame 20
            // the first cue must show on frames 6 to 19 and the second on 20 to 53, with neither
            // on 0 to 5 or 54 to 59.
            if (first != (k >= first_frame && k < change) || second != (k >= change && k < end_frame))
                wrong += " frame " + std::to_string(k) + (first ? " first" : "") + (second ? " second" : "") + ";";
        }
        EXPECT_EQ(wrong, "");
    }
}

// Subtitles and texts past the last picture lengthen the render, drawn over black as in a gap.
TEST_F(OverlayTest, OverlaysPastTheLastPictureAreInTheFile) {
    const std::string p = make_project("1:1");
    // Red ends at 2 s, the subtitle runs from 1.5 to 3 s and the text from 2.5 to 3.5 s, so the
    // text's end sets the length.
    save(p,
         Json::array({media_clip(media_samples::coloured("red", 440), 0, 0),
                      clip("", 2, 1.5, {{"kind", "subtitle"}, {"text", "片尾字幕"}, {"out_s", 1.5}, {"pos_y", 0.85}}),
                      clip("", 3, 2.5,
                           {{"kind", "text"},
                            {"text", Json{{"content", "尾声"}, {"size", 0.1}}.dump()},
                            {"out_s", 1},
                            {"pos_y", 0.3}})}));
    const fs::path out = render(p);
    // Reads the video stream's own duration, since the container's could be stretched by the sound
    // and hide a picture that stops early.
    for (const auto& stream : probe(out)["streams"])
        if (stream["codec_type"] == "video") EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), 3.5, 0.04);
    const std::vector<Frame> frames = frames_of(out, 240, 240);
    // 3.5 s × 30 = 105 frames, which also makes the indexes sampled below valid.
    ASSERT_EQ(frames.size(), 105u);

    struct Sample {
        int frame;
        bool red, subtitle, text;
    };
    // Frame 30 is at 1 s, with red alone. Frame 75 is at 2.5 s, the text's very first frame, while
    // the subtitle is still up. Frame 100 is at 3.33 s, after the subtitle has ended.
    for (const auto& s :
         std::vector<Sample>{{30, true, false, false}, {75, false, true, true}, {100, false, false, true}}) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        const Frame& f = frames[s.frame];
        EXPECT_EQ(f.mean(0, 0.0, 0.4, 1.0, 0.6) > 100, s.red);
        EXPECT_LT(f.mean(2, 0.0, 0.0, 1.0, 0.15), 10);                  // black, or red without blue
        EXPECT_EQ(f.mean(2, 0.42, 0.83, 0.58, 0.87) > 10, s.subtitle);  // white lines: blue light
        EXPECT_EQ(f.mean(2, 0.4, 0.26, 0.6, 0.34) > 10, s.text);
    }
}

// Every mosaic the bar can make renders, in every frame size. A blur's radius and a pixel
// grid's size grow with the strength and shrink against the box's sides, so the strongest
// mosaic on the smallest, thinnest, middling and whole-frame boxes stands for all, with the
// weakest on the smallest box; tiny clips keep the renders short.
TEST_F(OverlayTest, EveryMosaicTheEditorCanMakeRenders) {
    struct Mosaic {
        std::string shape;
        double w, h, strength;
    };
    // Circles carry a width and leave h at 0.
    const std::vector<Mosaic> mosaics = {
        {"rect", 0.02, 0.02, 0.03}, {"rect", 0.02, 0.02, 0.4}, {"rect", 1.0, 0.02, 0.4}, {"rect", 0.02, 1.0, 0.4},
        {"rect", 0.3, 0.3, 0.4},    {"rect", 1.0, 1.0, 0.4},   {"circle", 0.02, 0, 0.4}, {"circle", 0.3, 0, 0.4}};
    for (const std::string aspect : {"9:16", "16:9"})
        for (const int32_t height : {720, 1080}) {
            SCOPED_TRACE(aspect + " " + std::to_string(height));
            Json clips = Json::array({media_clip(media_samples::pattern(), 0, 0, {{"out_s", 0.1}})});
            // All sixteen mosaics, eight in each style, go into one render, so one that ffmpeg
            // refuses fails the whole render for that frame size.
            for (const std::string style : {"blur", "pixel"})
                for (size_t i = 0; i < mosaics.size(); ++i) {
                    const Mosaic& m = mosaics[i];
                    const Json spec = {
                        {"shape", m.shape}, {"style", style}, {"w", m.w}, {"h", m.h}, {"strength", m.strength}};
                    // Varies the centre between the middle and the edges: index 0 sits at 0.5, 0.5
                    // and index 1 at 0.0, 1.0, the bottom left corner. Boxes centred on an edge
                    // hang partly outside the frame, which has to render too.
                    Json mosaic = overlay("mosaic", spec, i % 2 ? 0.0 : 0.5, i % 3 ? 1.0 : 0.5);
                    // Replaces the 2 s that overlay() sets, keeping the mosaics to the picture's
                    // 0.1 s, or three frames.
                    mosaic["out_s"] = 0.1;
                    clips.push_back(mosaic);
                }
            const std::string p = make_project(aspect);
            save(p, clips);
            const fs::path out = render(p, height, "mosaics" + std::to_string(++renders_) + ".mp4");
            // The requested height is the frame's short side: 9:16 at 720 is 720 × 16 / 9 = 1280
            // tall. Multiplying first keeps the integer division exact.
            EXPECT_EQ(summary(out).height, aspect == "16:9" ? height : height * 16 / 9);
        }
}

// Three clips in a row, each with a transition, and a subtitle on the middle one: every
// picture shows at its timeline time, fading in over the picture before it.
TEST_F(RenderTest, TransitionsBlendEachClipIntoTheOneBeforeAtItsOwnTime) {
    const std::string p = make_project("16:9");
    const Json fade = {{"transition", "fade"}, {"transition_dur", 0.5}};
    save(p,
         Json::array(
             {media_clip(media_samples::coloured("red", 440), 0, 0, fade),
              media_clip(media_samples::coloured("green", 440), 0, 2, fade),
              media_clip(media_samples::coloured("blue", 440), 0, 4, fade),
              clip("", 2, 2,
                   {{"kind", "subtitle"}, {"text", "字幕 Subtitle"}, {"out_s", 2}, {"pos_x", 0.5}, {"pos_y", 0.85}})}));
    const fs::path out = render(p);
    // Three clips of 2 s still last 6 s, so the transitions do not pull later clips forward.
    EXPECT_NEAR(summary(out).duration, 6.0, 0.1);

    // The values double as channel numbers for Frame::mean: 0 red, 1 green, 2 blue.
    enum Colour { Red, Green, Blue };
    struct Sample {
        double t;
        std::set<int> shown;  // the colours of the pictures in the frame
        bool subtitle;
    };
    // The blends run from 2 to 2.5 s and from 4 to 4.5 s, inside the incoming clip's own time. So
    // 1.9 must still be pure red, 2.25 and 4.1 show both neighbours, and 4.6 is blue alone. The
    // subtitle ends at 4 s and must be gone by 4.1.
    const std::vector<Sample> samples = {
        {1.9, {Red}, false},          {2.25, {Red, Green}, true}, {3.9, {Green}, true},  {4.1, {Green, Blue}, false},
        {4.25, {Green, Blue}, false}, {4.6, {Blue}, false},       {5.95, {Blue}, false},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE("at " + std::to_string(s.t) + " s");
        const Frame f = frame_at(out, s.t);
        for (int c : {Red, Green, Blue}) {
            // Stops at 0.7 of the height, because the subtitle's white letters below would add
            // light to all three channels.
            const double level = f.mean(c, 0.0, 0.0, 1.0, 0.7);
            if (s.shown.count(c)) EXPECT_GT(level, 25) << "colour " << c;
            else EXPECT_LT(level, 10) << "colour " << c;
        }
        // White text in the band below: red light over pictures without red.
        if (!s.shown.count(Red)) EXPECT_EQ(f.mean(Red, 0.35, 0.8, 0.65, 0.9) > 5, s.subtitle);
    }
}

// The red media lasts 2 s but its clip 3 s, so the frame at 2.7 s lies beyond the media's end and
// must match one from while it was playing.
TEST_F(RenderTest, AClipLongerThanItsMediaHoldsItsLastFrame) {
    const std::string p = make_project("1:1");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0, {{"out_s", 3}})}));
    const auto out = render(p);
    const Frame playing = frame_at(out, 1.0), held = frame_at(out, 2.7);
    EXPECT_GT(held.mean(0, 0.1, 0.1, 0.9, 0.9), 100);  // red, not the black canvas
    EXPECT_LT(held.difference(playing, 0.0, 0.0, 1.0, 1.0), 3);
}

// Records the events of one render and checks that the percentage does not fall and that 100
// arrives once, as the last report.
TEST_F(RenderTest, ProgressRisesToOneHundred) {
    const std::string p = make_project("1:1");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0),
                         media_clip(media_samples::coloured("blue", 880), 0, 2)}));
    std::mutex lock;
    std::vector<std::pair<std::string, Json>> events;
    // The lock lets the callback append from whichever thread reports. The checks read the vector
    // without it, which relies on no report coming after the detach.
    const auto token = states.handle->events->attach([&](const std::string& name, const auto& payload) {
        std::lock_guard guard(lock);
        events.emplace_back(name, Json(payload));
    });
    render(p);
    states.handle->events->detach(token);

    ASSERT_GE(events.size(), 2u);
    // Starts below 0 so that a first report of 0 percent passes.
    double last = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].first, "export_progress");
        EXPECT_EQ(events[i].second["project_id"], p);
        const double v = events[i].second["percent"].get<double>();
        EXPECT_GE(v, last);
        // Reports before the last may reach 99 at most, so 100 cannot appear while another report
        // is still to come.
        EXPECT_LE(v, i + 1 == events.size() ? 100 : 99);
        last = v;
    }
    EXPECT_EQ(last, 100);
}

// Exports timelines or destinations that cannot work and checks the error's code and the wording
// of its detail. Some are refused with E_PARAM or E_PATH, others fail in ffmpeg, whose own reason
// must survive into the message.
TEST_F(RenderTest, FailuresNameTheirCause) {
    // The temporary stream closes at the end of the statement, so the text is on disk before an
    // export reads it.
    std::ofstream(scratch / "notes.mp4") << "not a video";
    struct Case {
        std::string name;
        std::function<Json(EditFixture&)> clips;
        std::string dest, code, detail_start, detail_part;
    };
    const std::vector<Case> cases = {
        {"nothing on the timeline", [](EditFixture&) { return Json::array(); }, "out.mp4", "E_PARAM",
         "timeline is empty", ""},
        {"only overlays",
         [](EditFixture& f) {
             return Json::array({f.clip("", 0, 0, {{"kind", "subtitle"}, {"text", "x"}})});
         },
         "out.mp4", "E_PARAM", "时间线没有画面可导出", ""},
        {"a file that is no video",
         [this](EditFixture& f) { return Json::array({f.clip((scratch / "notes.mp4").string(), 0, 0)}); }, "out.mp4",
         "E_FFMPEG", "导出失败: ", "Invalid data found"},
        {"a destination in a missing directory",
         [](EditFixture& f) { return Json::array({f.media_clip(media_samples::coloured("red", 440), 0, 0)}); },
         "missing/out.mp4", "E_FFMPEG", "导出失败: ", "No such file or directory"},
        {"a clip path leaving the media directory",
         [](EditFixture& f) { return Json::array({f.clip("../outside.mp4", 0, 0)}); }, "out.mp4", "E_PATH", "", ""},
    };
    std::vector<std::string> states_told;
    // Stays attached across all the cases, so the totals after the loop cover the refused exports
    // as well as those that ffmpeg failed.
    const auto token = states.handle->events->attach([&](const std::string&, const auto& payload) {
        states_told.push_back(payload["state"].template get<std::string>());
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = make_project("1:1");
        save(p, c.clips(*this));
        const Json err =
            fails("edit_export", {{"projectId", p}, {"destPath", (scratch / c.dest).string()}, {"height", 720}});
        EXPECT_EQ(err["code"], c.code);
        const std::string detail = err["detail"];
        EXPECT_TRUE(detail.starts_with(c.detail_start)) << detail;
        EXPECT_NE(detail.find(c.detail_part), std::string::npos) << detail;
        EXPECT_EQ(detail.find('|'), std::string::npos) << detail;  // one line, never the version banner
        EXPECT_EQ(detail.find("libpostproc"), std::string::npos) << detail;
    }
    states.handle->events->detach(token);
    EXPECT_EQ(std::count(states_told.begin(), states_told.end(), "succeeded"), 0);
    // Each case must report "failed" exactly once in total, whether or not ffmpeg was involved.
    // std::ssize gives a signed size to match the signed result of std::count.
    EXPECT_EQ(std::count(states_told.begin(), states_told.end(), "failed"), std::ssize(cases));
}

// A relative destination (one that could also pass for an ffmpeg option) is refused outright.
TEST_F(RenderTest, ARelativeDestinationIsRefused) {
    const std::string p = make_project("1:1");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0)}));
    const fs::path before = fs::current_path();
    // The working directory moves to the scratch directory, so a file written to the relative path
    // would land where the last check looks for it.
    fs::current_path(scratch.path());
    const Outcome o = dispatcher->run("edit_export", {{"projectId", p}, {"destPath", "-out.mp4"}, {"height", 720}});
    // Restored before the first ASSERT, which returns from the test on failure and would leave the
    // whole process in the scratch directory for the tests after it.
    fs::current_path(before);
    ASSERT_EQ(o.kind, Outcome::Kind::Failed) << o.body;
    EXPECT_EQ(Json::parse(o.body)["code"], "E_PARAM");
    EXPECT_FALSE(fs::exists(scratch / "-out.mp4"));
}
// Exports over an existing out.mp4 and reads it at each report before 100: the old content must
// stay until the end, while the new video grows in a hidden file beside it. This relies on
// render() writing to out.mp4 by default.
TEST_F(RenderTest, TheEarlierFileStaysWholeUntilTheRenderSucceeds) {
    const std::string p = make_project("1:1");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0)}));
    std::ofstream(scratch / "out.mp4") << "earlier";
    // At every report while it renders (some come before ffmpeg has opened its file).
    std::vector<std::string> while_rendering;
    std::set<std::string> hidden_while_rendering;
    const auto token = states.handle->events->attach([&](const std::string&, const auto& payload) {
        // At 100 the finished video may already have taken the old file's place, so that report
        // says nothing about the time before.
        if (Json(payload)["percent"].template get<double>() >= 100) return;
        while_rendering.push_back(read_file(scratch / "out.mp4"));
        for (const auto& name : hidden_files(scratch.path())) hidden_while_rendering.insert(name);
    });
    const fs::path out = render(p);
    states.handle->events->detach(token);

    // Without a report during the render, the loop below would pass having checked nothing.
    ASSERT_FALSE(while_rendering.empty());
    for (const auto& seen : while_rendering) EXPECT_EQ(seen, "earlier");
    // The set merges repeated names, so a size of 1 means that a hidden file was seen and that its
    // name stayed the same throughout.
    EXPECT_EQ(hidden_while_rendering.size(), 1u) << "the render's own hidden file";
    EXPECT_EQ(summary(out).width, 720);
    EXPECT_TRUE(hidden_files(scratch.path()).empty());
}

// ffmpeg killed, or stopped, once it has written part of the video: the message names the
// signal, never ffmpeg's prompt.
TEST_F(SlowRenderTest, AFailedRenderLeavesTheEarlierFileAndNoPartOfItsOwn) {
    const struct {
        int signal;
        const char* named;
    } stops[] = {{SIGKILL, "SIGKILL (9)"}, {SIGTERM, "SIGTERM (15)"}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.named);
        // Starts as Rejected so that the check for Failed cannot pass on a value the thread did
        // not set.
        Outcome outcome{Outcome::Kind::Rejected, "not run"};
        // The export blocks until it ends, so it runs on its own thread while this one looks for
        // ffmpeg and signals it. The outcome is read after the join, when the thread can no longer
        // write it.
        std::thread rendering([&] { outcome = dispatcher->run("edit_export", args); });
        const bool running = wait_until([&] { return !renders_in(scratch.path()).empty(); }, 60);
        // Waits for a sign of output: a hidden file, or a change in the destination itself. A kill
        // sent before either would leave nothing to clean up and prove little.
        wait_until([&] { return read_file(dest) != "earlier" || !hidden_files(scratch.path()).empty(); }, 20);
        for (const pid_t pid : renders_in(scratch.path())) ::kill(pid, stop.signal);
        rendering.join();

        // Checked after the join although it was known earlier: an ASSERT returning while the
        // thread is still joinable would destroy it and end the whole test program.
        ASSERT_TRUE(running);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed) << outcome.body;
        const Json error = Json::parse(outcome.body);
        EXPECT_EQ(error["code"], "E_FFMPEG");
        const std::string detail = error["detail"];
        EXPECT_NE(detail.find(stop.named), std::string::npos) << detail;
        EXPECT_EQ(detail.find("Press [q]"), std::string::npos) << detail;
        // The next signal's round depends on this too, since it waits for the same text to change.
        EXPECT_EQ(read_file(dest), "earlier");
        EXPECT_TRUE(hidden_files(scratch.path()).empty());
    }
}

// Runs the export in a separate velmora process, so that it can be killed without ending the
// tests, and expects its ffmpeg to end soon after.
TEST_F(SlowRenderTest, AKilledVelmoraTakesItsRenderAlong) {
    // The child gets the fixture's data directory, where it finds the project that the arguments
    // name.
    ChildProcess velmora({VELMORA_BIN, "invoke", "edit_export", args.dump()},
                         {"VELMORA_DATA_DIR=" + dir.path().string()});
    const bool running = wait_until([&] { return !renders_in(scratch.path()).empty(); }, 60);
    // SIGKILL cannot be caught, so no cleanup code in velmora gets to run and ffmpeg's end cannot
    // depend on any.
    velmora.kill(SIGKILL);
    velmora.wait();
    const bool ended = wait_until([&] { return renders_in(scratch.path()).empty(); }, 10);
    // Ends an ffmpeg that outlived the wait, before the assertions can return, so a failing test
    // leaves no render running behind it.
    for (const pid_t orphan : renders_in(scratch.path())) ::kill(orphan, SIGKILL);

    ASSERT_TRUE(running);
    EXPECT_TRUE(ended) << "ffmpeg ran on after velmora was killed";
    EXPECT_EQ(read_file(dest), "earlier");
}
}  // namespace

}  // namespace velmora
