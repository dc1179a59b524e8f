#include "commands/edit/cue_text.h"
#include "commands/edit/edit_commands.h"
#include "commands/edit/subtitle_rows.h"
#include "core/app_error.h"
#include "core/text.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <unordered_map>

namespace velmora {

namespace {
// The one text of a run that finds no dialogue: the page tells this failure apart from other
// E_PARAM ones by the word "台词" in it.
constexpr const char* kNoDialogue = "没有可用于生成字幕的台词";

// Every take's shot dialogue, read once, for takes whose shot has something to say.
std::unordered_map<std::string, std::string> dialogue_by_take(db::Pool& pool) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, "SELECT t.id, s.dialogue FROM take t JOIN shot s ON s.id = t.shot_id");
    std::unordered_map<std::string, std::string> out;
    while (st.executeStep()) {
        db::Row row(st);
        auto dialogue = row.opt_text("dialogue");
        if (dialogue && !text::is_blank(*dialogue)) out.emplace(row.text("id"), std::move(*dialogue));
    }
    return out;
}

// The clip's dialogue laid over its visible length, each cue weighted by its characters.
void lay_cues(const edit::EditClip& clip, const std::vector<std::string>& texts, std::vector<edit::SubtitleCue>& out) {
    const double visible = edit::visible_length(clip);
    double total = 0;
    for (const auto& t : texts) total += std::max<double>(1, text::char_count(t));
    double start = clip.start_s;
    for (const auto& t : texts) {
        const double length = std::max(visible * std::max<double>(1, text::char_count(t)) / total, 0.3);
        out.push_back({start, length, t});
        start += length;
    }
}
}  // namespace

OJson edit_gen_subtitles(AppState& app, const std::string& project_id) {
    const auto clips = edit::load_clips(*app.pool, project_id);
    const auto dialogue = dialogue_by_take(*app.pool);
    const int64_t track = edit::subtitle_track_index(edit::load_tracks(*app.pool, project_id));

    std::vector<edit::SubtitleCue> cues;
    for (const auto& clip : clips) {
        if (clip.kind == edit::ClipKind::Audio || clip.kind == edit::ClipKind::Subtitle) continue;
        const auto found = dialogue.find(clip.take_id);
        if (found == dialogue.end()) continue;
        const auto texts = edit::split_cues(found->second);
        if (!texts.empty()) lay_cues(clip, texts, cues);
    }
    if (cues.empty()) throw AppError::param(kNoDialogue);

    edit::replace_subtitles(*app.pool, project_id, track, cues);
    return edit::timeline(*app.pool, project_id).to_json();
}

}  // namespace velmora
