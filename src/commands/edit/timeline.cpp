/*
 * Reads a project's clips and tracks from the database, turns them into JSON and answers timing
 * questions about them. load_clips and load_tracks build their entries through EditClip::read and
 * EditTrack::read, timeline puts the two lists together, and the to_json methods write the result.
 * visible_length settles how long a clip lasts, and end_time builds on it.
 */
#include "commands/edit/timeline.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>

namespace velmora::edit {
namespace {
// Clips with the take's file and length where the take still exists, else the clip's own.
const char* const CLIP_SELECT =
    "SELECT c.id, c.take_id, COALESCE(t.file_path, c.file_path, '') AS file_path, "
    "CAST(COALESCE(t.duration_s, NULLIF(c.duration_s, 0), 0) AS REAL) AS src_duration, c.track, c.start_s, "
    "c.in_s, c.out_s, c.transition, c.transition_dur, c.volume, c.muted, c.kind, c.text, c.pos_x, c.pos_y "
    "FROM edit_clip c LEFT JOIN take t ON t.id = c.take_id";

// A NULL number reads as 0, so a NULL volume becomes 0 here, not the 1.0 that ClipFields starts
// with.
double real(const db::Row& r, const char* column) { return r.opt_real(column).value_or(0.0); }

// Both lookups below search this table, so a new kind needs its pair here; without one it would be
// named "av" and read back as a media clip.
constexpr std::pair<ClipKind, const char*> kKindNames[] = {{ClipKind::Av, "av"},
                                                           {ClipKind::Audio, "audio"},
                                                           {ClipKind::Subtitle, "subtitle"},
                                                           {ClipKind::Text, "text"},
                                                           {ClipKind::Mosaic, "mosaic"}};
}  // namespace

ClipKind clip_kind(std::string_view name) {
    for (const auto& [kind, text] : kKindNames)
        if (name == text) return kind;
    return ClipKind::Av;
}

const char* clip_kind_name(ClipKind kind) {
    for (const auto& [k, text] : kKindNames)
        if (k == kind) return text;
    return "av";
}

EditClip EditClip::read(const db::Row& r) {
    EditClip c;
    c.id = r.text("id");
    c.take_id = r.text("take_id");
    c.file_path = r.text("file_path");
    // CLIP_SELECT yields the take's duration, else the clip's own nonzero one, else 0 for unknown.
    c.src_duration = real(r, "src_duration");
    c.track = r.integer("track");
    c.start_s = real(r, "start_s");
    c.in_s = real(r, "in_s");
    // Not read through real(): a missing out point means play to the end of the source, while 0
    // would be an out point at 0.
    c.out_s = r.opt_real("out_s");
    c.transition = r.text("transition");
    c.transition_dur = real(r, "transition_dur");
    c.volume = real(r, "volume");
    c.muted = r.integer("muted");
    c.kind = clip_kind(r.text("kind"));
    c.text = r.text("text");
    c.pos_x = real(r, "pos_x");
    c.pos_y = real(r, "pos_y");
    return c;
}

OJson EditClip::to_json() const {
    OJson o;
    o["id"] = id;
    o["take_id"] = take_id;
    o["file_path"] = file_path;
    o["src_duration"] = src_duration;
    o["track"] = track;
    o["start_s"] = start_s;
    o["in_s"] = in_s;
    // Null when unset, so a reader can tell "no out point" from 0.
    o["out_s"] = out_s ? OJson(*out_s) : OJson();
    o["transition"] = transition;
    o["transition_dur"] = transition_dur;
    o["volume"] = volume;
    o["muted"] = muted;
    o["kind"] = clip_kind_name(kind);
    o["text"] = text;
    o["pos_x"] = pos_x;
    o["pos_y"] = pos_y;
    return o;
}

EditTrack EditTrack::read(const db::Row& r) {
    return {r.integer("idx"), r.text("kind"), r.integer("locked"), r.integer("muted")};
}

OJson EditTrack::to_json() const {
    OJson o;
    o["idx"] = idx;
    o["kind"] = kind;
    o["locked"] = locked;
    o["muted"] = muted;
    return o;
}

OJson Timeline::to_json() const {
    OJson o;
    o["clips"] = OJson::array();
    for (const auto& c : clips) o["clips"].push_back(c.to_json());
    o["tracks"] = OJson::array();
    for (const auto& t : tracks) o["tracks"].push_back(t.to_json());
    return o;
}

OJson ImportedAudio::to_json() const {
    OJson o;
    o["file_path"] = file_path;
    o["duration"] = duration;
    return o;
}

std::vector<EditClip> load_clips(db::Pool& pool, const std::string& project_id) {
    // Declared before the statement, so the statement is destroyed before the connection is given
    // back.
    auto conn = pool.acquire();
    // append, not "+": GCC 12 misreads the inlined "+" of a temporary string (-Warray-bounds).
    SQLite::Statement st(*conn, std::string(CLIP_SELECT).append(" WHERE c.project_id = ? ORDER BY c.track, c.start_s"));
    st.bind(1, project_id);
    std::vector<EditClip> out;
    while (st.executeStep()) out.push_back(EditClip::read(db::Row(st)));
    return out;
}

std::vector<EditTrack> load_tracks(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, "SELECT idx, kind, locked, muted FROM edit_track WHERE project_id=? ORDER BY idx");
    st.bind(1, project_id);
    std::vector<EditTrack> out;
    while (st.executeStep()) out.push_back(EditTrack::read(db::Row(st)));
    return out;
}

EditTrack first_video_track() { return {0, "video", 0, 0}; }

Timeline timeline(db::Pool& pool, const std::string& project_id) {
    Timeline t{load_clips(pool, project_id), load_tracks(pool, project_id)};
    // Added to the answer only; no edit_track row is written.
    if (t.tracks.empty()) t.tracks.push_back(first_video_track());
    return t;
}

double visible_length(const EditClip& c) {
    // With an unknown source length, src_duration 0 and in_s 2 give an end of 2.1, so the clip
    // still shows for 0.1 s.
    const double end = c.out_s ? *c.out_s : std::max(c.src_duration, c.in_s + 0.1);
    // in_s 2 and out_s 5 give 3; an out point before the in point, such as 3 after 5, gives -2 and
    // is raised to 0.1.
    return std::max(end - c.in_s, 0.1);
}

// A clip with start_s 10, in_s 2 and out_s 5 ends at 13: in_s trims the source and does not move
// the clip.
double end_time(const EditClip& c) { return c.start_s + visible_length(c); }

std::set<int64_t> muted_tracks(const std::vector<EditTrack>& tracks) {
    std::set<int64_t> out;
    for (const auto& t : tracks)
        if (t.muted != 0) out.insert(t.idx);
    return out;
}

std::string aspect_ratio(db::Pool& pool, const std::string& project_id) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, "SELECT aspect_ratio FROM project WHERE id=?");
    st.bind(1, project_id);
    return st.executeStep() ? db::Row(st).text("aspect_ratio") : std::string("9:16");
}

}  // namespace velmora::edit
