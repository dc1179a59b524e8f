#include "commands/edit/timeline.h"
#include "core/args.h"

namespace edit {
namespace {
using args::Field;

constexpr args::FieldSpec kClipInput[] = {
    {"take_id", Field::Text},  {"file_path", Field::OptText}, {"duration_s", Field::OptF64},
    {"track", Field::I64},     {"start_s", Field::F64},       {"in_s", Field::F64},
    {"out_s", Field::OptF64},  {"transition", Field::Text},   {"transition_dur", Field::F64},
    {"volume", Field::OptF64}, {"muted", Field::OptI64},      {"kind", Field::OptText},
    {"text", Field::OptText},  {"pos_x", Field::OptF64},      {"pos_y", Field::OptF64},
};
constexpr args::FieldSpec kTrackInput[] = {
    {"idx", Field::I64}, {"kind", Field::Text}, {"locked", Field::I64}, {"muted", Field::I64}};

// Members that may be left out but, when sent, must hold a value: null is no text or number.
void refuse_null_defaults(const Json& v) {
    if (!v.is_object()) return;
    for (const auto& spec : kClipInput) {
        const std::string key = spec.key;
        if (key == "out_s" || !v.contains(key) || !v[key].is_null()) continue;
        const char* expected = spec.type == Field::OptText ? "a string" : spec.type == Field::OptI64 ? "i64" : "f64";
        args::invalid_type(v[key], expected);
    }
}

std::string text_or(const Json& slot, const char* fallback) {
    return slot.is_null() ? std::string(fallback) : slot.get<std::string>();
}
double number_or(const Json& slot, double fallback) { return slot.is_null() ? fallback : slot.get<double>(); }
}  // namespace

ClipInput ClipInput::read_json(const Json& v) {
    refuse_null_defaults(v);
    const auto s = args::read_struct(v, "struct ClipInput", kClipInput);
    ClipInput c;
    c.take_id = s[0].get<std::string>();
    c.file_path = text_or(s[1], "");
    c.duration_s = number_or(s[2], 0.0);
    c.track = s[3].get<int64_t>();
    c.start_s = s[4].get<double>();
    c.in_s = s[5].get<double>();
    if (!s[6].is_null()) c.out_s = s[6].get<double>();
    c.transition = s[7].get<std::string>();
    c.transition_dur = s[8].get<double>();
    c.volume = number_or(s[9], 1.0);
    c.muted = s[10].is_null() ? 0 : s[10].get<int64_t>();
    c.kind = text_or(s[11], av_kind());
    c.text = text_or(s[12], "");
    c.pos_x = number_or(s[13], 0.5);
    c.pos_y = number_or(s[14], 0.88);
    return c;
}

TrackInput TrackInput::read_json(const Json& v) {
    const auto s = args::read_struct(v, "struct TrackInput", kTrackInput);
    return {s[0].get<int64_t>(), s[1].get<std::string>(), s[2].get<int64_t>(), s[3].get<int64_t>()};
}

}  // namespace edit
