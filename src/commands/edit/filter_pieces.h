#pragma once
#include "commands/edit/timeline.h"
#include "media/media_store.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Pieces that the render and the speech-recognition mix-down both put on ffmpeg's command line.
namespace velmora::edit {
// "-threads 1", "-ss", the in point, "-i", the clip's media file. Opened `skip_ms` further on,
// its time stamps still count from the in point. Decoded on one thread: a render opens many
// files at once, and each decoding thread keeps frames of its own (at 1080 × 1920 about 3 MB
// each, some 50 MB a file with ffmpeg's choice on eight CPUs).
void add_input(std::vector<std::string>& args, const MediaStore& store, const EditClip& clip, int64_t skip_ms = 0);
// The clip's media file: a stored path under the media directory, an absolute path as it is.
std::string media_input_path(const MediaStore& store, const std::string& file_path);
// Clips whose sound would be heard: not subtitles, not muted, not on a muted track, with a file.
std::vector<EditClip> unmuted_clips(const std::vector<EditClip>& clips, const std::vector<EditTrack>& tracks);
// The stored paths, among the clips' media files, that ffmpeg reads and finds without sound:
// such clips get no audio chain. A file that cannot be read is left to fail where ffmpeg
// opens it, with ffmpeg's words. Each file is asked about once, as many at a time as the
// process has CPUs, since starting ffmpeg takes a while.
std::set<std::string> silent_files(const MediaStore& store, const std::vector<EditClip>& clips);
// Input i's sound cut to the clip's visible length, resampled, scaled and delayed by `delay`
// samples at `sample_rate`, as "[a{i}]".
std::string audio_chain(size_t i, const EditClip& clip, int sample_rate, int64_t delay);
// The labelled sounds mixed without normalisation for as long as the longest, as "[ao]";
// followed by silence up to `lasting` seconds when that is longer.
std::string audio_mix(const std::vector<size_t>& inputs, double lasting = 0);
}  // namespace velmora::edit
