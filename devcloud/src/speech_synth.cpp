/*
 * Turns text into MP3 bytes by running two programs in turn, with files passing the data between
 * them: text file, then WAV from espeak-ng, then MP3 from ffmpeg. A scratch object owns the three
 * paths and deletes them on return or exception. Calls share just a counter, so they can run at
 * the same time.
 */
#include "speech_synth.h"

#include "process.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace devcloud {
namespace fs = std::filesystem;
namespace {

std::atomic<uint64_t> g_seq{0};

// Removes the scratch files of one synthesis whatever way it ends.
struct Scratch {
    fs::path text, wav, mp3;
    explicit Scratch(const fs::path& dir) {
        // The process id separates servers sharing a directory, and the counter separates
        // concurrent calls within one.
        const std::string stem = "tts_" + std::to_string(::getpid()) + "_" + std::to_string(++g_seq);
        text = dir / (stem + ".txt");
        wav = dir / (stem + ".wav");
        mp3 = dir / (stem + ".mp3");
    }
    ~Scratch() {
        // The non-throwing overload is needed in a destructor, and a step that never ran leaves no
        // file to remove.
        std::error_code ec;
        for (const auto& p : {text, wav, mp3}) fs::remove(p, ec);
    }
};

}  // namespace

std::string synthesize_mp3(const std::string& text, const std::string& espeak_voice, double speed,
                           const fs::path& tmp_dir) {
    Scratch s(tmp_dir);
    {
        std::ofstream out(s.text, std::ios::binary);
        out << text;
        // The text must be completely on file, and the stream closed by this scope, before
        // espeak-ng opens it.
        if (!out.flush()) throw std::runtime_error("cannot write speech text");
    }
    // Rounds to whole words per minute: speed 1.0 gives 175, 0.5 gives 88 and 2.0 gives 350. A
    // speed of 0.4 would give 70 and is raised to 80.
    const int wpm = std::clamp(static_cast<int>(175 * speed + 0.5), 80, 450);
    auto spoken = run_process(
        {"espeak-ng", "-v", espeak_voice, "-s", std::to_string(wpm), "-w", s.wav.string(), "-f", s.text.string()});
    if (spoken.exit_code != 0) throw std::runtime_error("espeak-ng failed: " + spoken.output);
    auto encoded = run_process({"ffmpeg", "-nostdin",   "-hide_banner", "-loglevel", "error",
                                "-y",     "-i",         s.wav.string(), "-ac",       "1",
                                "-c:a",   "libmp3lame", "-q:a",         "5",         "-map_metadata",
                                "-1",     "-fflags",    "+bitexact",    "-flags:a",  "+bitexact",
                                "-f",     "mp3",        s.mp3.string()});
    if (encoded.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + encoded.output);
    std::ifstream in(s.mp3, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Catches an MP3 that is missing or cannot be opened as well as an empty one.
    if (bytes.str().empty()) throw std::runtime_error("speech synthesis produced no audio");
    return bytes.str();
}

}  // namespace devcloud
