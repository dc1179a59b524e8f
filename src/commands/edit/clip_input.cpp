/*
 * Reads clips and tracks sent by the page into ClipInput and EditTrack, using tables that give
 * each member's name and type. Clips first pass a null check, then read_struct applies the table,
 * and the fields are copied by name. A member added to a table must also be copied in the matching
 * read_json, or its value is lost.
 */
#include "commands/edit/timeline.h"
#include "core/args.h"

namespace velmora::edit {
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
    // Anything but an object passes through, leaving read_struct to deal with it.
    if (!v.is_object()) return;
    for (const auto& spec : kClipInput) {
        const std::string key = spec.key;
        // Null is accepted for out_s alone, whose field is itself optional and has no default to
        // fall back on.
        if (key == "out_s" || !v.contains(key) || !v[key].is_null()) continue;
        const char* expected = spec.type == Field::OptText ? "a string" : spec.type == Field::OptI64 ? "i64" : "f64";
        args::invalid_type(v[key], expected);
    }
}
}  // namespace

ClipInput ClipInput::read_json(const Json& v) {
    // Must come first: below, an empty optional silently takes the default, so a null could no
    // longer be told from a missing member.
    refuse_null_defaults(v);
    const auto f = args::read_struct(v, "struct ClipInput", kClipInput);
    ClipInput c;
    c.take_id = f.get<std::string>("take_id");
    // value_or is given the field's own initial value, so the defaults are kept in ClipInput and
    // not repeated here.
    c.file_path = f.opt<std::string>("file_path").value_or(c.file_path);
    c.duration_s = f.opt<double>("duration_s").value_or(c.duration_s);
    c.track = f.get<int64_t>("track");
    c.start_s = f.get<double>("start_s");
    c.in_s = f.get<double>("in_s");
    c.out_s = f.opt<double>("out_s");
    c.transition = f.get<std::string>("transition");
    c.transition_dur = f.get<double>("transition_dur");
    c.volume = f.opt<double>("volume").value_or(c.volume);
    c.muted = f.opt<int64_t>("muted").value_or(c.muted);
    if (const auto kind = f.opt<std::string>("kind")) c.kind = clip_kind(*kind);
    c.text = f.opt<std::string>("text").value_or(c.text);
    c.pos_x = f.opt<double>("pos_x").value_or(c.pos_x);
    c.pos_y = f.opt<double>("pos_y").value_or(c.pos_y);
    return c;
}

EditTrack EditTrack::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct TrackInput", kTrackInput);
    // The values are positional; swapping the two int64_t flags would still compile.
    return {f.get<int64_t>("idx"), f.get<std::string>("kind"), f.get<int64_t>("locked"), f.get<int64_t>("muted")};
}

}  // namespace velmora::edit
