#pragma once
#include "core/json.h"
#include "db/pool.h"
#include "db/row.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A project's timeline: numbered tracks and the clips placed on them. Times are seconds,
// flags are integers (0 off, anything else on).
namespace velmora::edit {

// What a clip is, which decides how a render draws it. Stored by its name ("av", "audio",
// "subtitle", "text", "mosaic"); a name this program does not know is a plain media clip.
enum class ClipKind { Av, Audio, Subtitle, Text, Mosaic };
ClipKind clip_kind(std::string_view name);
const char* clip_kind_name(ClipKind kind);

// A clip's stored fields, holding the defaults of a clip that leaves them out.
struct ClipFields {
    std::string take_id, file_path;
    int64_t track = 0;
    double start_s = 0, in_s = 0;
    std::optional<double> out_s;
    std::string transition = "none";
    double transition_dur = 0.5, volume = 1.0;
    int64_t muted = 0;
    ClipKind kind = ClipKind::Av;
    std::string text;
    double pos_x = 0.5, pos_y = 0.88;
};

// A stored clip as the timeline shows it: `file_path` and `src_duration` are its take's where
// the take still exists.
struct EditClip : ClipFields {
    std::string id;
    double src_duration = 0;

    static EditClip read(const db::Row& r);
    OJson to_json() const;
};

// One clip as the editor sends it to edit_save; it carries no id (every save makes new ones).
struct ClipInput : ClipFields {
    double duration_s = 0;  // the length of its own file, 0 when unknown
    static ClipInput read_json(const Json& v);
};

struct EditTrack {
    int64_t idx = 0;
    std::string kind;
    int64_t locked = 0, muted = 0;

    static EditTrack read(const db::Row& r);
    static EditTrack read_json(const Json& v);
    OJson to_json() const;
};

struct Timeline {
    std::vector<EditClip> clips;
    std::vector<EditTrack> tracks;
    OJson to_json() const;
};

// What media import answers: the stored copy and its duration in seconds.
struct ImportedAudio {
    std::string file_path;
    double duration = 0;
    OJson to_json() const;
};

std::vector<EditClip> load_clips(db::Pool& pool, const std::string& project_id);
std::vector<EditTrack> load_tracks(db::Pool& pool, const std::string& project_id);
// The track a project without track rows has: an unmuted video track 0.
EditTrack first_video_track();
// The clips and tracks; a project without track rows shows the first video track.
Timeline timeline(db::Pool& pool, const std::string& project_id);

// How long a clip shows: from its in point to its out point (else to the end of its source,
// at least 0.1 s past the in point), never below 0.1 s.
double visible_length(const EditClip& c);
double end_time(const EditClip& c);
// The numbers of the muted tracks; a clip on a track without a row is on an unmuted track.
std::set<int64_t> muted_tracks(const std::vector<EditTrack>& tracks);
// The project's aspect ratio, "9:16" when the project has no row.
std::string aspect_ratio(db::Pool& pool, const std::string& project_id);

}  // namespace velmora::edit
