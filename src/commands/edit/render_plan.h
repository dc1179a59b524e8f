#pragma once
#include "commands/edit/frame_time.h"
#include "commands/edit/timeline.h"
#include "core/private_temp_dir.h"
#include "media/media_store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one ffmpeg command line that renders a timeline: an input per media clip, and a
// filter graph putting the pictures together over black (fading in where a transition joins
// a clip to the one before), mixing the audible sound and drawing the overlays.
namespace velmora::edit {

struct FrameSize {
    int32_t width = 0, height = 0;
};
// 16:9 and 1:1 as named, every other ratio 9:16; on the 1080 base when `height` is 1080 or
// more, else on the 720 base; both sides even.
FrameSize output_size(std::string_view aspect, int32_t height);

// How long each media clip fades in, from its start, over the clip before it on its track
// (0 without a transition or an abutting predecessor).
std::vector<double> fade_leads(const std::vector<EditClip>& media);
// How long each media clip's last frame stays past its end, under the clip that fades in
// after it: the fade blends the two pictures instead of fading in over black.
std::vector<double> fade_holds(const std::vector<EditClip>& media, const std::vector<double>& leads);

// The destination as ffmpeg must read it: a path that could pass for an option ("-x.mp4")
// or a protocol ("pipe:1") goes with the "file:" prefix.
std::string output_target(const std::string& dest);

// One ffmpeg run of a render: it makes `seconds` of output (as its progress counts them)
// and does `weight` of the render's work, in seconds of encoded picture.
struct RenderStep {
    std::vector<std::string> args;
    double seconds = 0, weight = 0;
    // Of `weight`, the share of setting up, before ffmpeg reports any progress: opening
    // `inputs` picture files and decoding each one's first frames.
    double setup = 0;
    size_t inputs = 0;
};

// The set-up of a step, per picture file it opens, in seconds of encoded picture.
constexpr double kSetupPerInput = 0.1;

struct RenderPlan {
    // Run in order; the last writes the output. A timeline longer than a piece is rendered
    // in pieces, each opening only its own clips, so that memory does not grow with its
    // length: the sound once, the pictures piece by piece, then all joined as they are (the
    // sound encoded there).
    std::vector<RenderStep> steps;
    double duration = 0;                     // the timeline's length, for the progress
    std::optional<PrivateTempDir> text_dir;  // the drawtext files, removed with the plan
    std::optional<PrivateTempDir> work_dir;  // the pieces and the sound, removed with the plan
};

// How many threads a render's ffmpeg encodes and filters with: the CPUs it may run on, at most
// kMaxRenderThreads. ffmpeg's own choice grows with the machine (one and a half encoding
// threads per CPU), and every encoding thread keeps frames of its own: at 1080 × 1920 about
// 25 MB on top of the encoder's 360 MB. Six keep eight CPUs busy as long as the encoder's
// look-ahead has threads enough (`lookahead_threads`): with its single default one, it held
// the others back by a third.
constexpr size_t kMaxRenderThreads = 6;
size_t render_threads();
// The encoder's look-ahead threads, of `threads`: half of them, one at least.
size_t lookahead_threads(size_t threads);

// How long a piece of a render is at least: its memory grows with it, and each piece costs
// a start of ffmpeg and the decoding of its first clip from that clip's in point.
constexpr double kPieceSeconds = 15;

// How many pictures a piece opens and how many overlays it draws at most. With the encoder's
// threads bounded, a piece of a 1080 × 1920 render stays within some 800 MB.
constexpr size_t kPiecePictures = 6;
constexpr size_t kPieceOverlays = 12;

// Whether a media clip's file holds no sound; such a clip is left out of the mix.
using SilenceCheck = std::function<bool(const EditClip&)>;

// How the pictures are put together. Both give the same frames: stacking lays every clip on
// a black canvas as long as the piece (it takes any timeline), joining puts the stretches
// of frames one after another, fades blended within theirs, and is used wherever it can be.
enum class PictureLayout { JoinWherePossible, Stacked };

// The render into `output`, an MP4 file whatever its name says; "E_PARAM" for a timeline
// without clips or without media clips.
RenderPlan plan_render(const std::vector<EditClip>& clips, const std::vector<EditTrack>& tracks,
                       std::string_view aspect, int32_t height, const MediaStore& store, const std::string& output,
                       const SilenceCheck& is_silent, PictureLayout layout = PictureLayout::JoinWherePossible,
                       double piece_seconds = kPieceSeconds);
}  // namespace velmora::edit
