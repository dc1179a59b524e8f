/*
 * Turns a project's audible timeline into subtitles through a cloud speech service. The clips that
 * can be heard are mixed by ffmpeg into one small MP3, which is uploaded, and its URL is sent for
 * recognition. The returned cues are wrapped to the frame's line budget, share out their time
 * among the wrapped pieces and replace the project's subtitles. The replacement comes last, so a
 * failed mix, upload or recognition throws before it is reached.
 */
#include "commands/edit/cue_text.h"
#include "commands/edit/edit_commands.h"
#include "commands/edit/filter_pieces.h"
#include "commands/edit/number_text.h"
#include "commands/edit/subtitle_rows.h"
#include "core/app_error.h"
#include "core/private_temp_dir.h"
#include "core/text.h"
#include "db/ids.h"
#include "media/ffmpeg.h"
#include "services/cloud_settings.h"

#include <algorithm>
#include <limits>

namespace velmora {

namespace {
constexpr size_t kReportedErrorLines = 4;

// The unmuted clips whose file is not silent.
std::vector<edit::EditClip> audible_clips(const std::vector<edit::EditClip>& clips,
                                          const std::vector<edit::EditTrack>& tracks, const MediaStore& store) {
    auto out = edit::unmuted_clips(clips, tracks);
    // Muted clips are dropped first, so only the files of the remaining clips are examined for
    // silence.
    const auto silent = edit::silent_files(store, out);
    std::erase_if(out, [&](const edit::EditClip& c) { return silent.count(c.file_path) > 0; });
    return out;
}

std::vector<std::string> mix_args(const MediaStore& store, const std::vector<edit::EditClip>& audible,
                                  const std::string& target) {
    std::vector<std::string> args = {"-y"};
    std::string graph;
    std::vector<size_t> labels;
    for (size_t i = 0; i < audible.size(); ++i) {
        // The position in `audible` serves as ffmpeg's input number, as the chain's index and as
        // the mix label, so each clip must add exactly one input, in this order.
        edit::add_input(args, store, audible[i]);
        graph += edit::audio_chain(i, audible[i], 16000, edit::delay_samples(audible[i].start_s, 16000));
        labels.push_back(i);
    }
    graph += edit::audio_mix(labels);
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[ao]", "-ac", "1", "-ar", "16000", "-c:a", "libmp3lame",
                             "-q:a", "5", target});
    return args;
}

// The last lines of ffmpeg's report, newest first.
std::string last_lines(const std::string& report) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < report.size()) {
        // Without a further line feed, find returns npos and min turns it into the end of the
        // report, which makes this the last round.
        const size_t end = std::min(report.find('\n', start), report.size());
        std::string line = report.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank line closed by a line feed is kept, but an unfinished last line holding just a
        // carriage return is dropped.
        if (end < report.size() || !line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    std::string out;
    // Of six lines, the sixth, fifth, fourth and third are joined in that order.
    for (size_t n = 0; n < kReportedErrorLines && n < lines.size(); ++n) {
        if (n > 0) out += " | ";
        out += lines[lines.size() - 1 - n];
    }
    return out;
}

// Mixes the audible sound down to one 16 kHz mono MP3 file.
void mix_down(const MediaStore& store, const std::vector<edit::EditClip>& audible,
              const std::filesystem::path& target) {
    const auto exe = ffmpeg::prepare();
    ffmpeg::Collected run;
    // A program that cannot start throws StartError, while one that ran and failed shows up in its
    // exit code; both end as E_FFMPEG.
    try {
        run = ffmpeg::run_to_end(exe, mix_args(store, audible, target.string()));
    } catch (const ffmpeg::StartError& e) { throw AppError("E_FFMPEG", std::string("音频合成失败: ") + e.what()); }
    if (run.exit_code != 0) throw AppError("E_FFMPEG", "音频合成失败: " + last_lines(run.err));
}

// A missing, decimal or non-numeric member reads as 0, so a malformed time never fails the whole
// run.
int64_t millis(const Json& cue, const char* key) {
    const auto it = cue.find(key);
    if (it == cue.end() || !it->is_number_integer()) return 0;
    // An unsigned value above the int64_t maximum would come out of the conversion as a different
    // number, so it reads as 0 as well.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return 0;
    return it->get<int64_t>();
}

size_t weight(const std::string& piece) {
    const size_t feeds = static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
    // The line feeds that join two lines take no speaking time: "ab\ncd" weighs 4. The minimum of
    // 1 keeps the total used as a divisor above zero.
    return std::max<size_t>(1, text::char_count(piece) - feeds);
}

// Each recognised cue wrapped into pieces that share its time by their characters.
std::vector<edit::SubtitleCue> lay_recognised(const Json& cues, uint32_t budget) {
    std::vector<edit::SubtitleCue> out;
    for (const auto& cue : cues) {
        // An entry that is no object becomes an empty one, has no text and is skipped below.
        const Json fields = cue.is_object() ? cue : Json::object();
        const Json said_value = fields.value("text", Json());
        const std::string said = text::trim(said_value.is_string() ? said_value.get<std::string>() : "");
        if (said.empty()) continue;
        double start = std::max(static_cast<double>(millis(fields, "start_ms")) / 1000.0, 0.0);
        // An end that is missing or lies before the start gives a negative difference, which the
        // minimum raises to 0.4 seconds.
        const double length = std::max(static_cast<double>(millis(fields, "end_ms")) / 1000.0 - start, 0.4);

        const auto pieces = edit::split_short(said, budget);
        double total = 0;
        for (const auto& p : pieces) total += static_cast<double>(weight(p));
        for (const auto& p : pieces) {
            // For a cue from 1000 to 3000 ms with pieces weighing 6 and 2, the pieces last 1.5 and
            // 0.5 seconds and start at 1.0 and 2.5. Raising a short piece to 0.4 moves the later
            // ones back.
            const double piece_length = std::max(length * static_cast<double>(weight(p)) / total, 0.4);
            out.push_back({start, piece_length, p});
            start += piece_length;
        }
    }
    return out;
}
}  // namespace

OJson edit_gen_subtitles_asr(const AppHandle&, AppState& app, const std::string& project_id) {
    const auto clips = edit::load_clips(*app.pool, project_id);
    const auto tracks = edit::load_tracks(*app.pool, project_id);
    const auto audible = audible_clips(clips, tracks, *app.media_store);
    // Checked before any cloud call, and because the mix needs at least one input.
    if (audible.empty()) throw AppError::param("时间线没有可识别的音频");

    const CloudClient cloud = settings::cloud_client(*app.pool);
    std::string audio_url;
    {
        const PrivateTempDir dir(kAsrDirPrefix);  // the mix lives only until it is uploaded
        const auto mix = dir.path() / ("vm_asr_" + std::to_string(db::now_ms()) + ".mp3");
        mix_down(*app.media_store, audible, mix);
        // The upload has to happen inside this block, while the directory holding the mix still
        // exists; only the URL is needed afterwards.
        audio_url = cloud.upload_image(mix);
    }
    const Json reply = cloud.authed("POST", "/v1/ai/subtitle", Json{{"audio_url", audio_url}, {"format", "mp3"}});
    const Json cues = reply.is_object() ? reply.value("cues", Json()) : Json();
    if (!cues.is_array() || cues.empty()) throw AppError::param("语音识别未返回字幕(可能无人声)");

    const auto budget = edit::line_budget(edit::target_size(edit::aspect_ratio(*app.pool, project_id)));
    edit::replace_subtitles(*app.pool, project_id, edit::subtitle_track_index(tracks), lay_recognised(cues, budget));
    return edit::timeline(*app.pool, project_id).to_json();
}

}  // namespace velmora
