/*
 * Turns one JSON argument into a typed input struct. Each read_json hands its field table to
 * args::read_struct, then builds the struct from the result by name. A field therefore stands in
 * three places, the table, the return list and the struct, and they must be changed together.
 */
#include "models/inputs.h"

#include "core/args.h"

namespace velmora {

namespace {
using args::Field;
using args::FieldSpec;

// The order here is the order of the array form, so moving or inserting an entry changes what
// existing positional callers send. Only the title is mandatory.
constexpr FieldSpec kProjectCreate[] = {{"title", Field::Text},
                                        {"title_en", Field::OptText},
                                        {"genre", Field::OptText},
                                        {"logline", Field::OptText},
                                        {"aspect_ratio", Field::OptText},
                                        {"style_prompt", Field::OptText},
                                        {"negative_prompt", Field::OptText}};
// The same fields in the same order as for creation, but the title is optional too, so an update
// can leave it out.
constexpr FieldSpec kProjectUpdate[] = {{"title", Field::OptText},          {"title_en", Field::OptText},
                                        {"genre", Field::OptText},          {"logline", Field::OptText},
                                        {"aspect_ratio", Field::OptText},   {"style_prompt", Field::OptText},
                                        {"negative_prompt", Field::OptText}};
// The Json fields are carried as parsed values, not as text. In the array form extra is the ninth
// item and note the tenth.
constexpr FieldSpec kAssetCreate[] = {{"project_id", Field::Text},    {"kind", Field::Text},
                                      {"name", Field::Text},          {"name_en", Field::OptText},
                                      {"desc_prompt", Field::Text},   {"persona_prompt", Field::OptText},
                                      {"ref_images", Field::OptJson}, {"variant", Field::OptJson},
                                      {"extra", Field::OptJson},      {"note", Field::OptText}};
// Not the creation order: extra comes third here, right after name_en. There is no project_id or
// kind, so an update cannot carry either.
constexpr FieldSpec kAssetUpdate[] = {{"name", Field::OptText},           {"name_en", Field::OptText},
                                      {"extra", Field::OptJson},          {"desc_prompt", Field::OptText},
                                      {"persona_prompt", Field::OptText}, {"ref_images", Field::OptJson},
                                      {"variant", Field::OptJson},        {"note", Field::OptText}};
}  // namespace

// The braces fill the struct by position. Six neighbouring members share one type, so two swapped
// lines would still compile and put, say, the genre into the logline.
ProjectCreate ProjectCreate::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct ProjectCreate", kProjectCreate);
    return {f.get<std::string>("title"),          f.opt<std::string>("title_en"),
            f.opt<std::string>("genre"),          f.opt<std::string>("logline"),
            f.opt<std::string>("aspect_ratio"),   f.opt<std::string>("style_prompt"),
            f.opt<std::string>("negative_prompt")};
}

ProjectUpdate ProjectUpdate::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct ProjectUpdate", kProjectUpdate);
    return {f.opt<std::string>("title"),          f.opt<std::string>("title_en"),
            f.opt<std::string>("genre"),          f.opt<std::string>("logline"),
            f.opt<std::string>("aspect_ratio"),   f.opt<std::string>("style_prompt"),
            f.opt<std::string>("negative_prompt")};
}

// get is used for the four fields declared Text and opt for the rest; the accessor has to match
// both the table and the member's type.
AssetCreate AssetCreate::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct AssetCreate", kAssetCreate);
    return {f.get<std::string>("project_id"),
            f.get<std::string>("kind"),
            f.get<std::string>("name"),
            f.opt<std::string>("name_en"),
            f.get<std::string>("desc_prompt"),
            f.opt<std::string>("persona_prompt"),
            f.opt<Json>("ref_images"),
            f.opt<Json>("variant"),
            f.opt<Json>("extra"),
            f.opt<std::string>("note")};
}

// Follows the order of AssetUpdate's own members, so lines cannot be copied over from AssetCreate
// unchanged.
AssetUpdate AssetUpdate::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct AssetUpdate", kAssetUpdate);
    return {f.opt<std::string>("name"),
            f.opt<std::string>("name_en"),
            f.opt<Json>("extra"),
            f.opt<std::string>("desc_prompt"),
            f.opt<std::string>("persona_prompt"),
            f.opt<Json>("ref_images"),
            f.opt<Json>("variant"),
            f.opt<std::string>("note")};
}

}  // namespace velmora
