#pragma once
#include <filesystem>
#include <string>

namespace devcloud {

// Speaks the text with espeak-ng (voice such as "cmn+f3", speed 1.0 = normal rate) and encodes it
// as mono MP3 with ffmpeg. The text travels through a file, never the command line, so no text
// can turn into an option. Throws std::runtime_error on failure.
std::string synthesize_mp3(const std::string& text, const std::string& espeak_voice, double speed,
                           const std::filesystem::path& tmp_dir);

}  // namespace devcloud
