/*
 * Creates test videos with an ffmpeg child process and test images with libvips, and keeps them as
 * files. The file name is the cache key, so a parameter that changes the content must also appear
 * in the name. One mutex covers both the existence check and the creation, so threads sharing a
 * factory do not make the same file twice, though a slow encode holds up the others. Files are
 * written under a ".part" name and then renamed, so find, which takes no lock, does not meet
 * half-written media under a final name.
 */
#include "media_factory.h"

#include "process.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vips/vips8>

namespace devcloud {
namespace fs = std::filesystem;
namespace {

// Rounds to the nearest even number, at least 2: 405 becomes 406. H.264 with yuv420p needs even
// width and height.
int even(double v) { return std::max(2, static_cast<int>(v / 2.0 + 0.5) * 2); }

// Unknown formats become JPEG. The result also selects the encoder in image, so name and content
// agree.
std::string extension_for(const std::string& format) {
    if (format == "png") return "png";
    if (format == "webp") return "webp";
    return "jpg";
}

void write_file(const fs::path& path, const void* data, size_t size) {
    // The temporary file sits beside the target, so the rename stays within one directory.
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // A failed open or write also shows up here, before the rename can publish the file. The
        // inner scope closes the stream first.
        if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
    }
    fs::rename(part, path);
}

}  // namespace

FrameSize frame_for_ratio(const std::string& ratio, int short_side) {
    int w = 9, h = 16;
    auto colon = ratio.find(':');
    if (colon != std::string::npos) {
        try {
            size_t a = 0, b = 0;
            int rw = std::stoi(ratio.substr(0, colon), &a);
            int rh = std::stoi(ratio.substr(colon + 1), &b);
            // Both numbers must use up their whole text and lie within 1 to 100, so "16:9x" or
            // "0:5" keeps the 9:16 default.
            if (a == colon && b == ratio.size() - colon - 1 && rw > 0 && rh > 0 && rw <= 100 && rh <= 100) {
                w = rw;
                h = rh;
            }
        } catch (const std::exception&) {}
    }
    // The smaller ratio number gets the short side: with 720, "9:16" gives 720x1280 and "16:9"
    // gives 1280x720.
    if (w <= h) return {even(short_side), even(static_cast<double>(short_side) * h / w)};
    return {even(static_cast<double>(short_side) * w / h), even(short_side)};
}

MediaFactory::MediaFactory(fs::path media_dir, fs::path tmp_dir)
    : media_dir_(std::move(media_dir)), tmp_dir_(std::move(tmp_dir)) {}

std::string MediaFactory::video(FrameSize size, int seconds) {
    // Clamped before the name is built, so requests for 60 and 500 seconds share one file.
    seconds = std::clamp(seconds, 1, 60);
    const std::string name = "vid_" + std::to_string(size.width) + "x" + std::to_string(size.height) + "_" +
                             std::to_string(seconds) + "s.mp4";
    std::lock_guard g(mu_);
    const fs::path target = media_dir_ / name;
    if (fs::exists(target)) return name;
    const fs::path part = tmp_dir_ / (name + ".part");
    const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string dur = std::to_string(seconds);
    // A test pattern with a 440 Hz tone. One thread, bitexact flags and dropped metadata keep the
    // output repeatable. The explicit mp4 format is needed because ffmpeg cannot infer it from
    // ".part".
    auto r = run_process({"ffmpeg",
                          "-nostdin",
                          "-hide_banner",
                          "-loglevel",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=" + dims + ":rate=25:duration=" + dur,
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=44100:duration=" + dur,
                          "-map",
                          "0:v",
                          "-map",
                          "1:a",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-crf",
                          "30",
                          "-pix_fmt",
                          "yuv420p",
                          "-threads",
                          "1",
                          "-g",
                          "50",
                          "-c:a",
                          "aac",
                          "-b:a",
                          "48k",
                          "-movflags",
                          "+faststart",
                          "-map_metadata",
                          "-1",
                          "-fflags",
                          "+bitexact",
                          "-flags:v",
                          "+bitexact",
                          "-flags:a",
                          "+bitexact",
                          "-f",
                          "mp4",
                          part.string()});
    if (r.exit_code != 0) {
        // Removes what a failed run left behind before reporting ffmpeg's output.
        fs::remove(part);
        throw std::runtime_error("ffmpeg failed: " + r.output);
    }
    // A rename cannot cross filesystems, so the temporary and media directories must share one.
    fs::rename(part, target);
    return name;
}

std::string MediaFactory::image(FrameSize size, int variant, const std::string& format) {
    const std::string ext = extension_for(format);
    const std::string name = "img_" + std::to_string(size.width) + "x" + std::to_string(size.height) + "_v" +
                             std::to_string(variant) + "." + ext;
    std::lock_guard g(mu_);
    const fs::path target = media_dir_ / name;
    if (fs::exists(target)) return name;

    // A diagonal colour gradient whose tint depends on the variant, so takes differ visibly.
    vips::VImage xy = vips::VImage::xyz(size.width, size.height);
    // Scales x from 0 to just under 255, so the cast to 8 bits below does not clip.
    vips::VImage red = xy[0] * (255.0 / size.width);
    vips::VImage green = xy[1] * (255.0 / size.height);
    // The gradient part stays below 128 and the tint is at most 127, so the sum fits in 8 bits.
    // Variant 3 gives 159 % 128 = 31.
    vips::VImage blue = (xy[0] + xy[1]) * (128.0 / (size.width + size.height)) + (variant * 53 % 128);
    vips::VImage rgb = red.bandjoin(green).bandjoin(blue).cast(VIPS_FORMAT_UCHAR);
    // Only labels the bands as sRGB; pixel values do not change.
    rgb = rgb.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));

    void* buf = nullptr;
    size_t len = 0;
    auto opts = vips::VImage::option()->set("strip", true);
    if (ext == "jpg") opts->set("Q", 85);
    if (ext == "webp") opts->set("Q", 80);
    // The suffix selects the encoder. libvips allocates the buffer, so it must be released with
    // g_free, both after success and when write_file throws.
    rgb.write_to_buffer(("." + ext).c_str(), &buf, &len, opts);
    try {
        write_file(target, buf, len);
    } catch (...) {
        g_free(buf);
        throw;
    }
    g_free(buf);
    return name;
}

std::optional<fs::path> MediaFactory::find(const std::string& name) const {
    // Rejects path separators and parent references, which could lead out of the media directory,
    // and files still being written.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.ends_with(".part"))
        return std::nullopt;
    fs::path p = media_dir_ / name;
    // Directories count as not found too.
    if (!fs::is_regular_file(p)) return std::nullopt;
    return p;
}

}  // namespace devcloud
