/*
 * Turns a generation request into compact JSON text and back. Writing puts out every member;
 * reading goes through small typed readers that throw Refused at the first member they cannot
 * accept, which parse turns into none. Apart from the prompt and the project id, an absent member
 * reads as empty, zero or none.
 */
#include "queue/task_request.h"

#include "core/json_strict.h"
#include "models/records.h"

namespace velmora {

std::string TaskRequest::to_text() const {
    OJson o;
    o["prompt"] = prompt;
    o["ref_paths"] = ref_paths;
    o["duration_s"] = duration_s;
    o["resolution"] = resolution;
    o["ratio"] = ratio;
    o["n"] = n;
    o["quality"] = quality;
    o["first_frame"] = first_frame;
    o["project_id"] = project_id;
    o["episode_id"] = opt_json(episode_id);
    o["shot_id"] = opt_json(shot_id);
    o["asset_id"] = opt_json(asset_id);
    // Indent -1 keeps the text on one line and false leaves non-ASCII characters as UTF-8. With
    // replace, invalid UTF-8 becomes U+FFFD, where the default handler would throw.
    return o.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

namespace {
struct Refused {};

// The pointer leads into the object and lives no longer than it. Null means absent; a member
// holding JSON null still gives a pointer.
const Json* member(const Json& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// JSON null is refused even for a member that may be absent, unlike in optional_text.
std::string text(const Json& o, const char* key, bool required) {
    const Json* v = member(o, key);
    if (!v) {
        if (required) throw Refused{};
        return {};
    }
    if (!v->is_string()) throw Refused{};
    return v->get<std::string>();
}

int64_t integer(const Json& o, const char* key) {
    const Json* v = member(o, key);
    if (!v) return 0;
    if (!v->is_number_integer()) throw Refused{};
    // Above INT64_MAX the conversion would wrap: 9223372036854775808 would read as a negative
    // number, while 9223372036854775807 passes.
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) throw Refused{};
    return v->get<int64_t>();
}

std::optional<std::string> optional_text(const Json& o, const char* key) {
    const Json* v = member(o, key);
    // to_text writes an absent id as null, so both forms must read as none.
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw Refused{};
    return v->get<std::string>();
}
}  // namespace

std::optional<TaskRequest> TaskRequest::parse(const std::string& source) {
    auto j = parse_json_strict(source);
    if (!j || !j->is_object()) return std::nullopt;
    try {
        TaskRequest r;
        r.prompt = text(*j, "prompt", true);
        if (const Json* refs = member(*j, "ref_paths")) {
            if (!refs->is_array()) throw Refused{};
            for (const auto& p : *refs) {
                if (!p.is_string()) throw Refused{};
                r.ref_paths.push_back(p.get<std::string>());
            }
        }
        r.duration_s = integer(*j, "duration_s");
        r.resolution = text(*j, "resolution", false);
        r.ratio = text(*j, "ratio", false);
        r.n = integer(*j, "n");
        r.quality = text(*j, "quality", false);
        r.first_frame = text(*j, "first_frame", false);
        r.project_id = text(*j, "project_id", true);
        r.episode_id = optional_text(*j, "episode_id");
        r.shot_id = optional_text(*j, "shot_id");
        r.asset_id = optional_text(*j, "asset_id");
        return r;
    } catch (const Refused&) { return std::nullopt; }
}

}  // namespace velmora
