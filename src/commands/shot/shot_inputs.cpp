#include "commands/shot/shot_inputs.h"
#include "core/args.h"

namespace {
using args::Field;
constexpr args::FieldSpec kShotUpdate[] = {{"scene_no", Field::OptI64},
                                           {"duration_s", Field::OptI64},
                                           {"action_prompt", Field::OptText},
                                           {"dialogue", Field::OptText},
                                           {"gen_mode", Field::OptText}};
constexpr args::FieldSpec kShotAssetPick[] = {{"asset_id", Field::Text}, {"variant_key", Field::OptText}};

std::optional<std::string> text_slot(const Json& slot) {
    return slot.is_null() ? std::nullopt : std::optional<std::string>(slot.get<std::string>());
}
std::optional<int64_t> int_slot(const Json& slot) {
    return slot.is_null() ? std::nullopt : std::optional<int64_t>(slot.get<int64_t>());
}
}  // namespace

ShotUpdate ShotUpdate::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct ShotUpdate", kShotUpdate);
    return {int_slot(s[0]), int_slot(s[1]), text_slot(s[2]), text_slot(s[3]), text_slot(s[4])};
}

ShotAssetPick ShotAssetPick::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct ShotAssetPick", kShotAssetPick);
    return {s[0].get<std::string>(), text_slot(s[1])};
}
