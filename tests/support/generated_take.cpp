/*
 * Builds ffmpeg command lines and runs them to the end. test_pattern() makes a filter graph fit
 * for Take::picture, and make_take() joins that picture with a sine tone as two lavfi inputs.
 * run_ffmpeg() turns a non-zero exit into an exception.
 */
#include "support/generated_take.h"

#include "media/ffmpeg.h"

#include <cstdio>
#include <stdexcept>

namespace velmora::generated {
namespace {
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}
}  // namespace

std::string run_ffmpeg(const std::vector<std::string>& args) {
    const auto run = ffmpeg::run_to_end(ffmpeg::prepare(), args);
    if (run.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + run.err);
    return run.out;
}

std::string test_pattern(const std::string& size, const std::string& rate, double seconds, int hue) {
    // For "320x180", "24", 2 and 90 this gives "testsrc2=s=320x180:r=24:d=2.000,hue=h=90".
    return "testsrc2=s=" + size + ":r=" + rate + ":d=" + seconds_text(seconds) + ",hue=h=" + std::to_string(hue);
}

void make_take(const Take& take, const std::filesystem::path& file) {
    std::vector<std::string> args = {
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        take.picture,
        "-f",
        "lavfi",
        "-i",
        "sine=frequency=" + std::to_string(take.tone_hz) + ":duration=" + seconds_text(take.seconds),
        "-c:v",
        "libx264",
        "-preset",
        "ultrafast",
        "-pix_fmt",
        "yuv420p"};
    // ffmpeg applies output options to the next file named, so these must come before the path.
    args.insert(args.end(), take.picture_options.begin(), take.picture_options.end());
    // -shortest rather than -frames:v, which would stop the sound early.
    args.insert(args.end(), {"-c:a", "aac", "-shortest", file.string()});
    run_ffmpeg(args);
}

}  // namespace velmora::generated
