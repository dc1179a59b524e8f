#pragma once
// Generated media: MP4 videos (ffmpeg), JPEG/PNG/WebP images (libvips). Each distinct request is
// made once, stored in the media directory under a name derived from its parameters, and reused,
// so equal requests give byte-identical files (stable digests).
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace devcloud {

struct FrameSize {
    int width, height;
};

// "W:H" scaled so the short side is `short_side` (even sizes); anything else is taken as 9:16.
FrameSize frame_for_ratio(const std::string& ratio, int short_side);

class MediaFactory {
public:
    MediaFactory(std::filesystem::path media_dir, std::filesystem::path tmp_dir);

    // Each returns the file name inside the media directory; throws std::runtime_error on failure.
    std::string video(FrameSize size, int seconds);
    std::string image(FrameSize size, int variant, const std::string& format);

    // A served media file by name; nullopt for names that are not plain file names or not there.
    std::optional<std::filesystem::path> find(const std::string& name) const;

private:
    std::filesystem::path media_dir_, tmp_dir_;
    std::mutex mu_;
};

}  // namespace devcloud
