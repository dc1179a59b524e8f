#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "commands/edit/timeline.h"
#include "media/media_store.h"

// Pieces that the render and the speech-recognition mix-down both put on ffmpeg's command line.
namespace edit {
// "-ss", the in point, "-i", the clip's media file.
void add_input(std::vector<std::string>& args, const MediaStore& store, const EditClip& clip);
// The clip's media file: a stored path under the media directory, an absolute path as it is.
std::string media_input_path(const MediaStore& store, const std::string& file_path);
// Input i's sound cut to the clip's visible length, resampled, scaled and delayed, as "[a{i}]".
std::string audio_chain(size_t i, const EditClip& clip, int sample_rate, int64_t delay);
// The labelled sounds mixed without normalisation for as long as the longest, as "[ao]".
std::string audio_mix(const std::vector<size_t>& inputs);
}  // namespace edit
