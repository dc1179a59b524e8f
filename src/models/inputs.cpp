#include "models/inputs.h"
#include "core/args.h"

namespace {
using args::Field;
using args::FieldSpec;

std::optional<std::string> opt_text(const Json& slot) {
    return slot.is_null() ? std::nullopt : std::optional<std::string>(slot.get<std::string>());
}
std::optional<Json> opt_json(const Json& slot) { return slot.is_null() ? std::nullopt : std::optional<Json>(slot); }

constexpr FieldSpec kProjectCreate[] = {
    {"title", Field::Text},          {"title_en", Field::OptText},    {"genre", Field::OptText},
    {"logline", Field::OptText},     {"aspect_ratio", Field::OptText}, {"style_prompt", Field::OptText},
    {"negative_prompt", Field::OptText}};
constexpr FieldSpec kProjectUpdate[] = {
    {"title", Field::OptText},       {"title_en", Field::OptText},    {"genre", Field::OptText},
    {"logline", Field::OptText},     {"aspect_ratio", Field::OptText}, {"style_prompt", Field::OptText},
    {"negative_prompt", Field::OptText}};
constexpr FieldSpec kAssetCreate[] = {
    {"project_id", Field::Text},   {"kind", Field::Text},        {"name", Field::Text},
    {"name_en", Field::OptText},   {"desc_prompt", Field::Text}, {"persona_prompt", Field::OptText},
    {"ref_images", Field::OptJson}, {"variant", Field::OptJson},  {"extra", Field::OptJson},
    {"note", Field::OptText}};
constexpr FieldSpec kAssetUpdate[] = {
    {"name", Field::OptText},        {"name_en", Field::OptText},        {"extra", Field::OptJson},
    {"desc_prompt", Field::OptText}, {"persona_prompt", Field::OptText}, {"ref_images", Field::OptJson},
    {"variant", Field::OptJson},     {"note", Field::OptText}};
}  // namespace

ProjectCreate ProjectCreate::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct ProjectCreate", kProjectCreate);
    return {s[0].get<std::string>(), opt_text(s[1]), opt_text(s[2]), opt_text(s[3]),
            opt_text(s[4]),          opt_text(s[5]), opt_text(s[6])};
}

ProjectUpdate ProjectUpdate::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct ProjectUpdate", kProjectUpdate);
    return {opt_text(s[0]), opt_text(s[1]), opt_text(s[2]), opt_text(s[3]),
            opt_text(s[4]), opt_text(s[5]), opt_text(s[6])};
}

AssetCreate AssetCreate::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct AssetCreate", kAssetCreate);
    return {s[0].get<std::string>(), s[1].get<std::string>(), s[2].get<std::string>(), opt_text(s[3]),
            s[4].get<std::string>(), opt_text(s[5]),          opt_json(s[6]),          opt_json(s[7]),
            opt_json(s[8]),          opt_text(s[9])};
}

AssetUpdate AssetUpdate::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct AssetUpdate", kAssetUpdate);
    return {opt_text(s[0]), opt_text(s[1]), opt_json(s[2]), opt_text(s[3]),
            opt_text(s[4]), opt_json(s[5]), opt_json(s[6]), opt_text(s[7])};
}
