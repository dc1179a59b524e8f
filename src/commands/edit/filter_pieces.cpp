/*
 * Turns clips into ffmpeg input arguments and audio filter text, and finds which of their files
 * have no sound. An export narrows its clips with unmuted_clips and hands the rest to
 * silent_files. The text pieces are tied together by index: the number given to audio_chain must
 * be the input's position on the command line, and audio_mix needs the same number to pick up that
 * chain's output label.
 */
#include "commands/edit/filter_pieces.h"

#include "commands/edit/number_text.h"
#include "commands/edit/probe.h"
#include "core/own_threads.h"
#include "media/probe_report.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velmora::edit {
namespace {
// Empty for unity gain, so the common case adds no filter.
std::string volume_text(double volume) {
    if (std::fabs(volume - 1.0) <= 0.001) return "";
    // A negative volume is raised to 0, which is silence. The trailing comma lets the text sit
    // directly before the next filter.
    return "volume=" + fixed(std::max(volume, 0.0), 3) + ",";
}
}  // namespace

std::string media_input_path(const MediaStore& store, const std::string& file_path) {
    if (!file_path.empty() && file_path.front() == '/') return file_path;
    return store.resolve(file_path).string();
}

std::vector<EditClip> unmuted_clips(const std::vector<EditClip>& clips, const std::vector<EditTrack>& tracks) {
    const auto muted = muted_tracks(tracks);
    std::vector<EditClip> out;
    for (const auto& c : clips)
        if (c.kind != ClipKind::Subtitle && muted.count(c.track) == 0 && c.muted == 0 && !c.file_path.empty())
            out.push_back(c);
    return out;
}

std::set<std::string> silent_files(const MediaStore& store, const std::vector<EditClip>& clips) {
    std::set<std::string> files;
    // The set drops duplicates, so clips cut from the same file cost one probe.
    for (const auto& c : clips)
        if (!c.file_path.empty()) files.insert(c.file_path);
    const std::vector<std::string> asked(files.begin(), files.end());
    // As many probes at once as there are processors, one after another where the system
    // refuses the threads.
    const size_t at_once = std::min(asked.size(), media::usable_cpus());
    // One char per file, not vector<bool>: threads write neighbouring answers at the same time,
    // and packed bits would share a byte.
    std::vector<char> answers(asked.size());
    std::atomic<size_t> next{0};
    run_shared(at_once, [&](const std::atomic<bool>& failed) {
        // The atomic counter gives each index to one thread only; a failure elsewhere stops
        // further files from being taken.
        for (size_t i; !failed && (i = next++) < asked.size();)
            answers[i] = is_silent(media_input_path(store, asked[i]));
    });
    std::set<std::string> silent;
    for (size_t i = 0; i < asked.size(); ++i)
        if (answers[i]) silent.insert(asked[i]);
    return silent;
}

void add_input(std::vector<std::string>& args, const MediaStore& store, const EditClip& clip, int64_t skip_ms) {
    // In whole milliseconds, so that the offset cancels the skip exactly: ffmpeg counts both
    // in microseconds.
    const auto seconds = [](int64_t ms) { return fixed(static_cast<double>(ms) / 1000, 3); };
    args.insert(args.end(), {"-threads", "1"});
    if (skip_ms > 0) args.insert(args.end(), {"-itsoffset", seconds(skip_ms)});
    // Both options apply to the input that follows, so they must precede "-i". With an in point of
    // 2.5 s and a skip of 1000 ms, the file opens at 3.500 and its stamps move on by 1.000.
    args.insert(args.end(), {"-ss", seconds(std::llround(clip.in_s * 1000) + skip_ms), "-i",
                             media_input_path(store, clip.file_path)});
}

std::string audio_chain(size_t i, const EditClip& clip, int sample_rate, int64_t delay) {
    const std::string n = std::to_string(i);
    // The delay counts samples, so resampling has to come before adelay.
    return "[" + n + ":a]atrim=duration=" + fixed(visible_length(clip), 3) +
           ",asetpts=PTS-STARTPTS,aresample=" + std::to_string(sample_rate) + "," + volume_text(clip.volume) +
           "adelay=" + std::to_string(delay) + "S:all=1[a" + n + "];";
}

std::string audio_mix(const std::vector<size_t>& inputs, double lasting) {
    std::string labels;
    for (size_t i : inputs) labels += "[a" + std::to_string(i) + "]";
    const std::string pad = lasting > 0 ? ",apad=whole_dur=" + fixed(lasting, 3) : "";
    return labels + "amix=inputs=" + std::to_string(inputs.size()) + ":normalize=0:duration=longest" + pad + "[ao]";
}
}  // namespace velmora::edit
