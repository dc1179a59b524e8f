// Joining the pictures one stretch after another must give the frames and the sound that
// stacking every clip on a black canvas gives: both layouts render a table of timelines
// through the real ffmpeg and their decoded frames and sound are compared.
#include "commands/edit/picture_runs.h"
#include "commands/edit/render_pieces.h"
#include "commands/edit/render_plan.h"
#include "edit_fixture.h"
#include "media/ffmpeg.h"
#include "support/temp_dir.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using edit::EditClip;
using edit::PictureLayout;

// Returns what ffmpeg wrote to standard output, which is how render() receives decoded data when
// the output is "-". A failing run throws with ffmpeg's error text, so a test stops there instead
// of comparing empty results.
std::string run_ffmpeg(const std::vector<std::string>& args) {
    const auto run = ffmpeg::run_to_end(ffmpeg::prepare(), args);
    if (run.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
    return run.out;
}

// Moving pictures (so a frame shown a step early or late changes the checksum) at frame
// rates other than the render's, with and without sound, and sound alone.
struct Samples {
    TempDir dir;
    Samples() {
        // No -map is given, so ffmpeg itself takes a picture and a sound stream from whatever
        // inputs the sources make. The tones differ in pitch (440, 660 and 330 Hz), so that a
        // sound from the wrong file shows up in the comparison.
        const auto make = [&](const std::string& name, std::vector<std::string> sources) {
            std::vector<std::string> args = {"-v", "error", "-y"};
            // The -f option applies to the next input alone, so it is repeated for each source.
            for (const auto& s : sources) args.insert(args.end(), {"-f", "lavfi", "-i", s});
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                     "-shortest", (dir / name).string()});
            run_ffmpeg(args);
        };
        make("a.mp4", {"testsrc2=s=320x180:r=25:d=2", "sine=frequency=440:duration=2"});
        make("b.mp4", {"testsrc2=s=240x240:r=30:d=2,hue=h=120", "sine=frequency=660:duration=2"});
        make("quiet.mp4", {"testsrc=s=320x180:r=24:d=2"});
        make("tone.m4a", {"sine=frequency=330:duration=3"});
    }
};

const Samples& samples() {
    // Made on the first call and shared by the tests of this process, since encoding the files is
    // slow. The directory lives until the process ends, so the paths given out by clip() stay
    // valid.
    static const Samples s;
    return s;
}

// The length goes into src_duration without a look at the file, which lets a timeline claim more
// than the two seconds that a.mp4 holds. The transition is "none" because other names make the
// clip fade in.
EditClip clip(const std::string& file, int64_t track, double start, double length = 2) {
    EditClip c;
    c.file_path = (samples().dir / file).string();
    c.kind = file == "tone.m4a" ? edit::ClipKind::Audio : edit::ClipKind::Av;
    c.track = track;
    c.start_s = start;
    c.src_duration = length;
    c.transition = "none";
    return c;
}

// Works on its own copy and returns it, so a timeline can be written as one list without named
// clips.
EditClip with(EditClip c, const std::function<void(EditClip&)>& change) {
    change(c);
    return c;
}

// An overlay has no media file to give it a length, so its length is set through out_s: a start of
// 1 and a length of 4 show it from 1 s to 5 s.
EditClip drawn(const std::string& kind, const std::string& text, double start, double length, int64_t track = 5) {
    EditClip c;
    c.kind = edit::clip_kind(kind);
    c.text = text;
    c.track = track;
    c.start_s = start;
    c.out_s = length;
    c.pos_y = 0.5;
    c.transition = "none";
    return c;
}

// The checksums serve where two renders must be identical. The thumbnails serve where the
// encodings differ, as between a whole render and one in pieces, and only a near match can be
// asked for.
struct Rendered {
    std::string frames;               // ffmpeg's per-frame checksums of the decoded pictures
    std::vector<std::string> thumbs;  // each decoded picture shrunk to a few grey pixels
    std::vector<int16_t> samples;     // the decoded sound
};

// One byte for each grey pixel, 144 for a picture. It must agree with the scale=16:9 and
// format=gray that render() asks for, or the raw output would be cut in the wrong places.
constexpr size_t kThumbPixels = 16 * 9;

// Plans the timeline, runs its steps, then decodes the finished file three times: for the
// checksums, the thumbnails and the sound. Passing 1 as piece_seconds makes short timelines split
// into pieces, which the default length is not meant to do.
Rendered render(const std::vector<EditClip>& clips, const std::vector<edit::EditTrack>& tracks, PictureLayout layout,
                const fs::path& out, double piece_seconds = edit::kPieceSeconds) {
    const MediaStore store{samples().dir.path()};
    // The predicate names the file that has no sound stream. Without it the graph would ask for a
    // stream that is not there, and ffmpeg refuses such a graph as a whole.
    auto plan = edit::plan_render(
        clips, tracks, "16:9", 720, store, out.string(),
        [](const EditClip& c) { return c.file_path.ends_with("quiet.mp4"); }, layout, piece_seconds);
    // The order matters, since the last step of a render in pieces joins what the earlier ones
    // wrote. The plan has to outlive the loop as well: it owns the directory of text files that
    // the drawn lines are read from.
    for (const auto& step : plan.steps) run_ffmpeg(step.args);
    Rendered r;
    // The list holds timestamps beside the checksums, so a right picture at a wrong time differs
    // too.
    r.frames = run_ffmpeg({"-v", "error", "-i", out.string(), "-map", "0:v", "-f", "framemd5", "-"});
    const std::string thumbs = run_ffmpeg({"-v", "error", "-i", out.string(), "-map", "0:v", "-vf",
                                           "scale=16:9:flags=area,format=gray", "-f", "rawvideo", "-"});
    // The raw pictures follow one another without separators, so 288 bytes give two thumbnails, at
    // 0 and at 144. A remainder shorter than a picture is dropped.
    for (size_t at = 0; at + kThumbPixels <= thumbs.size(); at += kThumbPixels)
        r.thumbs.push_back(thumbs.substr(at, kThumbPixels));
    const std::string pcm = run_ffmpeg({"-v", "error", "-i", out.string(), "-map", "0:a?", "-f", "s16le", "-"});
    // A sample takes two bytes. The copy below keeps the byte order of s16le, so it relies on a
    // little-endian machine.
    r.samples.resize(pcm.size() / 2);
    std::memcpy(r.samples.data(), pcm.data(), r.samples.size() * 2);
    return r;
}

// How far the sound strays from the reference, as signal to noise in dB (infinite when equal).
double sound_snr_db(const std::vector<int16_t>& reference, const std::vector<int16_t>& other) {
    double signal = 0, noise = 0;
    // Runs to the end of the longer sound and takes missing samples as 0, so a sound cut short
    // counts as noise instead of passing unnoticed.
    for (size_t i = 0; i < std::max(reference.size(), other.size()); ++i) {
        const double a = i < reference.size() ? reference[i] : 0, b = i < other.size() ? other[i] : 0;
        signal += a * a;
        noise += (a - b) * (a - b);
    }
    // Equal sounds would divide by zero, hence the infinity, which two empty sounds give as well.
    // For scale, a reference of 1000 at each sample with an error of 3 gives 10 * log10(1000000 /
    // 9), about 50.5 dB.
    return noise == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
}

// The largest difference of a grey pixel between the two files' thumbnails of one frame,
// and that frame: encoding leaves a few steps, a missing or misplaced picture or overlay far more.
std::pair<int, size_t> largest_thumb_difference(const Rendered& a, const Rendered& b) {
    std::pair<int, size_t> largest{0, 0};
    // Stops at the shorter list, so a missing frame is not seen here; the caller compares the
    // number of thumbnails itself.
    for (size_t f = 0; f < std::min(a.thumbs.size(), b.thumbs.size()); ++f)
        for (size_t i = 0; i < kThumbPixels; ++i) {
            // The casts matter where char is signed: a grey of 200 would be read as -56, and its
            // distance from 100 would come out as 156 instead of 100.
            const int d =
                std::abs(static_cast<unsigned char>(a.thumbs[f][i]) - static_cast<unsigned char>(b.thumbs[f][i]));
            // A strict comparison, so the frame reported is the first one that reaches the largest
            // difference.
            if (d > largest.first) largest = {d, f};
        }
    return largest;
}

// The first line where two checksum lists part, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    for (int line = 1;; ++line) {
        // Fresh strings each time round, so a list that has ended gives an empty line and differs
        // from the text the other still has. The result is empty when both end without a
        // difference.
        std::string la, lb;
        const bool more_a = static_cast<bool>(std::getline(x, la)), more_b = static_cast<bool>(std::getline(y, lb));
        if (!more_a && !more_b) return "";
        if (la != lb) return "line " + std::to_string(line) + ": " + la + " | " + lb;
    }
}

struct Timeline {
    std::string name;
    // A function rather than a list, because the timelines are set up when the tests are
    // registered. The sample files are then encoded when a test runs, not when the tests are
    // merely listed.
    std::function<std::vector<EditClip>()> clips;
    std::vector<edit::EditTrack> tracks;
    bool also_in_pieces = false;  // rendered in pieces of a second too, joined and stacked
};

// Test listings name a timeline rather than dump its bytes.
void PrintTo(const Timeline& timeline, std::ostream* out) { *out << timeline.name; }

class RenderLayout : public testing::TestWithParam<Timeline> {};

// Frames must match exactly, and the sound within 50 dB of signal to noise.
TEST_P(RenderLayout, JoinedPicturesRenderTheSameFramesAndSoundAsStackedOnes) {
    TempDir out;
    const auto clips = GetParam().clips();
    const Rendered stacked = render(clips, GetParam().tracks, PictureLayout::Stacked, out / "stacked.mp4");
    const Rendered joined = render(clips, GetParam().tracks, PictureLayout::JoinWherePossible, out / "joined.mp4");
    // Guards against two empty or nearly empty checksum lists, which would be equal and prove
    // nothing.
    EXPECT_GT(stacked.frames.size(), 1000u);
    EXPECT_EQ(first_difference(joined.frames, stacked.frames), "");
    EXPECT_GE(sound_snr_db(stacked.samples, joined.samples), 50.0);
    if (!GetParam().also_in_pieces) return;

    // In pieces, each encoded apart (so their frames are checked exactly by the frame grid
    // tests), the two layouts still make the same frames as each other; every frame is there
    // once and shows what the whole render shows, overlays included, and the sound is as long.
    const Rendered joined_pieces =
        render(clips, GetParam().tracks, PictureLayout::JoinWherePossible, out / "jp.mp4", 1);
    // Both layouts get the same piece length, so encoding starts afresh at the same frames in both
    // and their checksums can still be compared exactly.
    const Rendered stacked_pieces = render(clips, GetParam().tracks, PictureLayout::Stacked, out / "sp.mp4", 1);
    EXPECT_EQ(first_difference(stacked_pieces.frames, joined_pieces.frames), "");
    // Both renders in pieces are held against the whole stacked one, which was encoded in a single
    // run. Exact checksums cannot be asked for here.
    for (const Rendered* pieces : {&joined_pieces, &stacked_pieces}) {
        SCOPED_TRACE(pieces == &joined_pieces ? "joined in pieces" : "stacked in pieces");
        EXPECT_EQ(pieces->thumbs.size(), stacked.thumbs.size());
        const auto [difference, frame] = largest_thumb_difference(stacked, *pieces);
        // The limit is 12 of 255 grey steps, which leaves room for the encoder but not for an
        // overlay that is missing from a piece.
        EXPECT_LE(difference, 12) << "frame " << frame;
        // The tolerance is 44100 / 30 = 1470 samples, the time of one video frame for a single
        // channel.
        EXPECT_NEAR(static_cast<double>(pieces->samples.size()), static_cast<double>(stacked.samples.size()),
                    44100.0 / 30);
    }
}

const std::string kBox = R"({"w":0.4,"h":0.3,"strength":0.1})";
// The function at the end turns each name into part of a test name, so names must be unique and
// keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Timelines, RenderLayout,
    testing::Values(
        Timeline{"BackToBack",
                 [] {
                     return std::vector{clip("a.mp4", 0, 0), clip("b.mp4", 0, 2),
                                        with(clip("a.mp4", 0, 4), [](EditClip& c) { c.in_s = 0.5; })};
                 },
                 {}},
        Timeline{"GapsOffTheFrameGrid",
                 [] {
                     // At 30 frames a second the start at 0.345 s falls on 10.35 frames and the
                     // one at 5.017 s on 150.51, so both layouts have to settle on the same whole
                     // frame. The one at 2.5 s is exactly frame 75.
                     return std::vector{clip("a.mp4", 0, 0.345), clip("b.mp4", 0, 2.5), clip("a.mp4", 0, 5.017)};
                 },
                 {}},
        Timeline{"StartsOnWholeSecondsAndThirds",
                 [] {
                     // A third has no exact value as a double, yet this start belongs on frame
                     // 100. Cutting the product down instead of rounding it could give 99.
                     return std::vector{clip("b.mp4", 0, 1), clip("a.mp4", 0, 3.0 + 1.0 / 3)};
                 },
                 {}},
        Timeline{"AFade",
                 [] {
                     return std::vector{clip("a.mp4", 0, 0),
                                        with(clip("b.mp4", 0, 2), [](EditClip& c) { c.transition = "dissolve"; })};
                 },
                 {}},
        Timeline{"FadesInARowOffTheFrameGridWithText",
                 [] {
                     const auto fade = [](double length) {
                         // The length is captured by value, since the returned function outlives
                         // the call that made it.
                         return [length](EditClip& c) {
                             c.transition = "fade";
                             c.transition_dur = length;
                         };
                     };
                     // The first clip ends at 2 s and the next starts at 2.05 s, which is 61.5
                     // frames. The gap is short enough to be held over, so the fade still has a
                     // picture beneath it.
                     return std::vector{clip("b.mp4", 0, 0), with(clip("a.mp4", 0, 2.05), fade(0.5)),
                                        with(clip("b.mp4", 0, 4.05), fade(0.3)),
                                        drawn("text", R"({"content":"文字"})", 1, 4)};
                 },
                 {},
                 true},
        Timeline{"AFadeOverBlackAfterSound",
                 [] {
                     // The clip before on this track has sound but no picture, so the fade has
                     // nothing to hold and comes out of black.
                     return std::vector{clip("tone.m4a", 0, 0, 1),
                                        with(clip("b.mp4", 0, 1), [](EditClip& c) { c.transition = "fade"; })};
                 },
                 {}},
        Timeline{
            "UpperTrackTakesOver",
            [] {
                // The upper clip is muted because overlapping sounds alone would send the timeline
                // back to the stacked layout, and the take-over of the picture would not be
                // joined.
                return std::vector{clip("a.mp4", 0, 0), with(clip("b.mp4", 1, 1.2), [](EditClip& c) { c.muted = 1; })};
            },
            {}},
        Timeline{"OverlappingSounds",
                 [] {
                     // Both sounds are heard from 1.2 s to 2 s, so the joined layout gives way to
                     // stacking here and the mix is what gets compared.
                     return std::vector{clip("a.mp4", 0, 0), clip("b.mp4", 1, 1.2)};
                 },
                 {}},
        Timeline{"UpperTrackInsideTheLower",
                 [] {
                     return std::vector{clip("a.mp4", 0, 0, 3), clip("b.mp4", 1, 1, 1)};
                 },
                 {}},
        Timeline{"AMosaic",
                 [] {
                     // The box lasts from 1 s to 3 s, so with pieces of a second it spans more
                     // than one of them.
                     return std::vector{clip("a.mp4", 0, 0), clip("b.mp4", 0, 2), drawn("mosaic", kBox, 1, 2)};
                 },
                 {},
                 true},
        Timeline{"SubtitlesAndText",
                 [] {
                     // The clip starts half a second in, so the subtitle is first drawn on black
                     // and then on the picture.
                     return std::vector{clip("a.mp4", 0, 0.5), drawn("subtitle", "字幕 Subtitle", 0, 2),
                                        drawn("text", R"({"content":"文字"})", 1, 1.5)};
                 },
                 {},
                 true},
        Timeline{"AMutedTrack",
                 [] {
                     // The last number in the track entry mutes it. The second clip loses its
                     // sound but still has to show its picture.
                     return std::vector{clip("a.mp4", 0, 0), clip("b.mp4", 3, 2)};
                 },
                 {{3, "video", 0, 1}}},
        Timeline{"AudioOnlyClipUnderPictures",
                 [] {
                     return std::vector{clip("quiet.mp4", 0, 0), clip("tone.m4a", 2, 0.5, 3)};
                 },
                 {}},
        Timeline{"OnlySound", [] { return std::vector{clip("tone.m4a", 2, 0.25, 3)}; }, {}},
        // A clip on the track above ends 0.3 s into a fade, where a piece starts; a text and a
        // mosaic cross that piece's start.
        Timeline{"AnUpperClipEndsInAFadeUnderOverlays",
                 [] {
                     // The clip on track 1 lasts from 1 s to 2.3 s, while the one below fades in
                     // from 2 s to 2.5 s. The fade is thus first hidden and then uncovered part of
                     // the way through, where it must not start over.
                     return std::vector{clip("a.mp4", 0, 0),
                                        with(clip("b.mp4", 0, 2),
                                             [](EditClip& c) {
                                                 c.transition = "fade";
                                                 c.transition_dur = 0.5;
                                             }),
                                        clip("a.mp4", 1, 1, 1.3), drawn("text", R"({"content":"文字"})", 1.5, 2),
                                        drawn("mosaic", kBox, 2, 1)};
                 },
                 {},
                 true},
        Timeline{"ClipLongerThanItsMedia",
                 [] {
                     // The file holds two seconds and the clip claims three, so both layouts must
                     // fill the last second in the same way.
                     return std::vector{clip("a.mp4", 0, 0, 3), clip("b.mp4", 0, 3)};
                 },
                 {}}),
    [](const testing::TestParamInfo<Timeline>& info) { return info.param.name; });

TEST(PictureRuns, FramesGoToTheLastVisibleClipOrToBlackOrToAFadeOverThePictureBelow) {
    using edit::PictureRun;
    struct Case {
        std::string name;
        // A window holds a clip, its first frame, the frame after its last and, if it fades in,
        // the number of fading frames. {0, 3, 7} therefore shows clip 0 on frames 3 to 6.
        std::vector<edit::ShownWindow> windows;
        int64_t frames;
        // No value means that the pictures cannot be joined. In a run, unlike in a window, the
        // last frame is included.
        std::optional<std::vector<PictureRun>> runs;
    };
    const auto fading = [](size_t clip, int64_t first, int64_t last, std::optional<size_t> under) {
        return PictureRun{clip, first, last, true, under};
    };
    // In the row with the held clip, {1, 60, 120, 16} fades on frames 60 to 75 over clip 0, whose
    // window reaches 76 for that purpose, and then shows alone to frame 89, where the 90 frames
    // end. In the last row clip 2 starts at 21 while clip 1 still fades over clip 0, which makes
    // three layers.
    const std::vector<Case> cases = {
        {"nothing shown", {}, 3, {{{std::nullopt, 0, 2}}}},
        {"one clip with black around it", {{0, 3, 7}}, 9, {{{std::nullopt, 0, 2}, {0, 3, 6}, {std::nullopt, 7, 8}}}},
        {"the later clip wins where both show", {{0, 0, 45}, {1, 30, 60}}, 60, {{{0, 0, 29}, {1, 30, 59}}}},
        {"an earlier clip resumes after a later one",
         {{0, 0, 60}, {1, 15, 31}},
         60,
         {{{0, 0, 14}, {1, 15, 30}, {0, 31, 59}}}},
        {"a fade over the held clip before",
         {{0, 0, 76}, {1, 60, 120, 16}},
         90,
         {{{0, 0, 59}, fading(1, 60, 75, 0), {1, 76, 89}}}},
        {"a fade over black", {{0, 30, 60, 7}}, 45, {{{std::nullopt, 0, 29}, fading(0, 30, 36, {}), {0, 37, 44}}}},
        {"a fade on an upper track over a clip that resumes after it",
         {{0, 0, 60}, {1, 15, 31, 7}},
         60,
         {{{0, 0, 14}, fading(1, 15, 21, 0), {1, 22, 30}, {0, 31, 59}}}},
        {"a fade over a picture still fading takes more than two layers",
         {{0, 0, 60}, {1, 15, 60, 16}, {2, 21, 60, 16}},
         60,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto runs = edit::picture_runs(c.windows, 0, c.frames);
        // Must stop the test on a mismatch, since the runs are read through the optional below.
        // Two empty optionals agree and have nothing more to compare.
        ASSERT_EQ(runs.has_value(), c.runs.has_value()) << c.name;
        if (!runs) continue;
        ASSERT_EQ(runs->size(), c.runs->size()) << c.name;
        for (size_t i = 0; i < runs->size(); ++i) {
            const PictureRun &got = (*runs)[i], &want = (*c.runs)[i];
            EXPECT_EQ(got.clip, want.clip) << c.name << " run " << i;
            EXPECT_EQ(got.first, want.first) << c.name << " run " << i;
            EXPECT_EQ(got.last, want.last) << c.name << " run " << i;
            EXPECT_EQ(got.fading, want.fading) << c.name << " run " << i;
            EXPECT_EQ(got.under, want.under) << c.name << " run " << i;
        }
    }
    // A piece's runs start at its first frame, a fade cut by it included.
    const auto piece = edit::picture_runs({{0, 0, 76}, {1, 60, 120, 16}}, 70, 80);
    // The range covers frames 70 to 79. The fade over frames 60 to 75 is cut to 70 to 75, and clip
    // 1 alone takes the remaining four frames.
    ASSERT_TRUE(piece);
    ASSERT_EQ(piece->size(), 2u);
    EXPECT_EQ((*piece)[0].first, 70);
    EXPECT_EQ((*piece)[0].last, 75);
    EXPECT_EQ((*piece)[0].under, 0u);
    EXPECT_EQ((*piece)[1].first, 76);
    EXPECT_EQ((*piece)[1].last, 79);
}

// Pieces of 31 frames last no whole number of milliseconds, as MP4 files keep their length:
// joined, the file must still last exactly its frames, and the sound as long within a frame.
TEST(RenderPieces, TenJoinedPiecesLastExactlyTheirFrames) {
    std::vector<EditClip> clips;
    // The clips start at whole multiples of 31 frames. With pieces of at least 30 frames, each
    // clip becomes a piece of its own.
    for (int i = 0; i < 10; ++i)
        clips.push_back(
            with(clip(i % 2 == 0 ? "a.mp4" : "b.mp4", 0, i * 31.0 / 30), [](EditClip& c) { c.out_s = 31.0 / 30; }));
    TempDir out;
    const MediaStore store{samples().dir.path()};
    auto plan = edit::plan_render(
        clips, {}, "16:9", 720, store, (out / "ten.mp4").string(), [](const EditClip&) { return false; },
        PictureLayout::JoinWherePossible, 1);
    ASSERT_EQ(plan.steps.size(), 12u);  // the sound, ten pieces, the join
    for (const auto& step : plan.steps) run_ffmpeg(step.args);

    const Json info = probe(out / "ten.mp4");
    // A piece lasts 1033.33 ms. Rounded to 1033 ms, ten of them would lose about 3.3 ms, which the
    // limit of 1 ms on the picture stream below would catch.
    const double frames_length = 310.0 / 30;
    std::map<std::string, double> duration;
    for (const auto& s : info["streams"]) {
        // The probe reports durations and frame counts as strings, hence the conversion here and
        // the quoted "310" below.
        duration[s["codec_type"]] = std::stod(s["duration"].get<std::string>());
        if (s["codec_type"] == "video") EXPECT_EQ(s["nb_frames"], "310");
    }
    EXPECT_NEAR(duration["video"], frames_length, 0.001) << info.dump();
    EXPECT_NEAR(duration["audio"], frames_length, 1.0 / 30) << info.dump();
    EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), frames_length, 1.0 / 30) << info.dump();
}

TEST(RenderPieces, PiecesStartWhereAPictureShowsAloneOrEndsAndLastAtLeastTheirLength) {
    using edit::FrameRange;
    using edit::PlacedPicture;
    // Five 50-frame clips, each after the first fading in over 16 frames.
    std::vector<PlacedPicture> dissolves;
    // The windows overlap by 16 frames: clip 0 covers 0 to 66, clip 1 covers 50 to 116 and so on.
    // The last one has no fade after it and ends at 250.
    for (size_t i = 0; i < 5; ++i)
        dissolves.push_back({i, static_cast<int64_t>(50 * i), static_cast<int64_t>(50 * i + (i < 4 ? 66 : 50)),
                             i == 0 ? 0 : 16, i == 0 ? 0 : 0.5, 0});
    // Ten 10-frame cuts one after another.
    std::vector<PlacedPicture> montage;
    for (size_t i = 0; i < 10; ++i)
        montage.push_back({i, static_cast<int64_t>(10 * i), static_cast<int64_t>(10 * i + 10), 0, 0, 0});
    const std::vector<PlacedPicture> long_take = {{0, 0, 900, 0, 0, 0}};
    const std::vector<FrameRange> cues = {{100, 130}, {200, 230}, {300, 330}, {400, 430}};
    const struct {
        std::string name;
        std::vector<PlacedPicture> pictures;
        std::vector<FrameRange> overlays;
        int64_t frames;
        // In order: the least length of a piece in frames, the most pictures it opens and the most
        // overlays it draws. Values left out keep their defaults. With {60} the first cut falls at
        // 66; the next possible one, 116, would leave 50 frames, so 166 is taken.
        edit::PieceLimits limits;
        std::vector<std::pair<int64_t, int64_t>> pieces;
    } cases[] = {
        {"shorter than a piece", dissolves, {}, 250, {300}, {{0, 250}}},
        {"cut after each fade", dissolves, {}, 250, {60}, {{0, 66}, {66, 166}, {166, 250}}},
        // Each clip's hold under the next fade ends where that fade does.
        {"every possible cut", dissolves, {}, 250, {1}, {{0, 66}, {66, 116}, {116, 166}, {166, 216}, {216, 250}}},
        {"black after the last picture is a piece of its own",
         {{0, 0, 40, 0, 0, 0}},
         {},
         100,
         {30},
         {{0, 40}, {40, 100}}},
        {"one long picture stays whole", long_take, {}, 900, {30}, {{0, 900}}},
        {"a montage opens at most three pictures a piece",
         montage,
         {},
         100,
         {1000, 3},
         {{0, 30}, {30, 60}, {60, 90}, {90, 100}}},
        {"overlays cut a long picture where the next would be one too many",
         long_take,
         cues,
         900,
         {1000, 10, 2},
         {{0, 300}, {300, 900}}},
        {"a cut the limits ask for moves out of a fade",
         {{0, 0, 66, 0, 0, 0}, {1, 50, 120, 16, 0.5, 0}},
         {{10, 20}, {60, 70}},
         120,
         {1000, 10, 1},
         {{0, 50}, {50, 120}}},
        // Where a fade shows two pictures at once, the piece takes no third.
        {"more pictures at once than the limit: the piece takes no other",
         dissolves,
         {},
         250,
         {1000, 1},
         {{0, 50}, {50, 66}, {66, 100}, {100, 116}, {116, 150}, {150, 166}, {166, 200}, {200, 250}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int64_t, int64_t>> got;
        // The ranges become plain pairs, which can be compared with the table and printed when
        // they differ.
        for (const FrameRange& r : edit::render_pieces(c.pictures, c.overlays, c.frames, c.limits))
            got.emplace_back(r.first, r.end);
        EXPECT_EQ(got, c.pieces) << c.name;
    }
}
}  // namespace

}  // namespace velmora
