#pragma once
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Builds a shot's generation prompt and its reference images from the project style, the
// shot's action and dialogue and the picked assets at their pinned versions. Pure: it
// reads nothing but its arguments and cannot fail.
namespace velmora::composer {

// One picked asset as the composition sees it.
struct AssetInput {
    std::string asset_id, kind, name, desc_prompt;
    std::string ref_images;              // the pinned version's stored list (JSON text)
    std::optional<std::string> variant;  // the variant text the pick chose, if any
};

struct ComposeInput {
    std::string style, negative;
    std::vector<AssetInput> assets;
    std::string action;
    std::optional<std::string> dialogue;
};

// One element of a stored reference-image list as the composer reads it.
struct RefEntry {
    std::string path;
    std::optional<std::string> view;
    bool primary = false;
};

struct Segment {
    std::string kind, text;
};

struct RefImage {
    std::string asset_id, asset_name, kind, path;
    std::optional<std::string> view;
};

struct ComposedPrompt {
    std::string text;
    std::vector<Segment> segments;
    std::vector<RefImage> ref_images;
    uint64_t ref_limit = 0;
    std::vector<std::string> truncated;  // names of assets whose image found the list full

    OJson to_json() const;
};

// A limit of 0 is taken as 4.
ComposedPrompt compose(const ComposeInput& input, uint64_t ref_limit);

// A stored list read strictly: any element that is not a well-formed entry, a repeated
// member or trailing text makes the whole list unreadable (nullopt).
std::optional<std::vector<RefEntry>> read_ref_entries(std::string_view text);

}  // namespace velmora::composer
