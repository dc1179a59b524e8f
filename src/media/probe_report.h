#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

// What ffmpeg reports on a media file given as its only input (its streams, its duration),
// remembered for as long as the file stays the same, so that exporting a timeline again does
// not start ffmpeg once more for every clip.
namespace velmora::media {

// ffmpeg's report (standard error of `ffmpeg -i file`). A file is the same while its path,
// device, inode, size and modification time are: a file rewritten in place or replaced by
// another is asked about anew. Throws ffmpeg::StartError when ffmpeg cannot be started.
std::string probe_report(const std::filesystem::path& file);

// The CPUs the calling thread may run on, which can be fewer than the machine has (taskset, a
// container's share): as many probes run at once, and a render's ffmpeg threads follow them.
size_t usable_cpus();

}  // namespace velmora::media
