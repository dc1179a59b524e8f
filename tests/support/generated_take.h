#pragma once
// Takes made for tests and benchmarks by the real ffmpeg from its own generated sources: a
// picture (a test pattern, bars) and a tone beside it, encoded as takes from the cloud are
// (H.264 in yuv420p, AAC), fast.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::generated {

// ffmpeg's standard output; a failure throws with its error stream.
std::string run_ffmpeg(const std::vector<std::string>& args);

struct Take {
    // The picture: a filter graph of ffmpeg's generated sources ("testsrc2=s=320x180:r=24:d=2").
    std::string picture;
    // The tone under it, in Hz, lasting `seconds`; the file ends with the shorter of the two.
    int tone_hz = 440;
    double seconds = 0;
    // More options for the picture's encoder (a keyframe interval, lossless coding).
    std::vector<std::string> picture_options;
};

// ffmpeg's moving test pattern of `size` ("1280x720") at `rate` frames a second for
// `seconds`, its colours turned by `hue` degrees so that takes tell apart.
std::string test_pattern(const std::string& size, const std::string& rate, double seconds, int hue);

// Writes `take` into `file`.
void make_take(const Take& take, const std::filesystem::path& file);

}  // namespace velmora::generated
