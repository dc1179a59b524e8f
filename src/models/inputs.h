#pragma once
#include "core/json.h"

#include <optional>
#include <string>

namespace velmora {

// Command inputs read from one JSON argument: an object of snake_case keys or an array of
// the fields in order. They carry only what was sent; the commands check the content.
struct ProjectCreate {
    std::string title;
    std::optional<std::string> title_en, genre, logline, aspect_ratio, style_prompt, negative_prompt;
    static ProjectCreate read_json(const Json& v);
};

struct ProjectUpdate {
    std::optional<std::string> title, title_en, genre, logline, aspect_ratio, style_prompt, negative_prompt;
    static ProjectUpdate read_json(const Json& v);
};

struct AssetCreate {
    std::string project_id, kind, name;
    std::optional<std::string> name_en;
    std::string desc_prompt;
    std::optional<std::string> persona_prompt;
    std::optional<Json> ref_images, variant, extra;
    std::optional<std::string> note;
    static AssetCreate read_json(const Json& v);
};

struct AssetUpdate {
    std::optional<std::string> name, name_en;
    std::optional<Json> extra;
    std::optional<std::string> desc_prompt, persona_prompt;
    std::optional<Json> ref_images, variant;
    std::optional<std::string> note;
    static AssetUpdate read_json(const Json& v);
};

}  // namespace velmora
