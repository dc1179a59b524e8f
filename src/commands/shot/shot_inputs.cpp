/*
 * Reads the shot commands' JSON arguments into plain structs. Field tables state each member's
 * name and kind, args::read_struct applies them, and the values are then fetched by name.
 */
#include "commands/shot/shot_inputs.h"

#include "core/args.h"

namespace velmora {

namespace {
using args::Field;
constexpr args::FieldSpec kShotUpdate[] = {{"scene_no", Field::OptI64},
                                           {"duration_s", Field::OptI64},
                                           {"action_prompt", Field::OptText},
                                           {"dialogue", Field::OptText},
                                           {"gen_mode", Field::OptText}};
constexpr args::FieldSpec kShotAssetPick[] = {{"asset_id", Field::Text}, {"variant_key", Field::OptText}};
}  // namespace

ShotUpdate ShotUpdate::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct ShotUpdate", kShotUpdate);
    // The braces fill members by position, so this order must follow the declaration in
    // ShotUpdate. Swapping scene_no and duration_s would still compile, as both are optional
    // integers.
    return {f.opt<int64_t>("scene_no"), f.opt<int64_t>("duration_s"), f.opt<std::string>("action_prompt"),
            f.opt<std::string>("dialogue"), f.opt<std::string>("gen_mode")};
}

ShotAssetPick ShotAssetPick::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct ShotAssetPick", kShotAssetPick);
    return {f.get<std::string>("asset_id"), f.opt<std::string>("variant_key")};
}

}  // namespace velmora
