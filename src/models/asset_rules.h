#pragma once
#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

// What an asset may store in its JSON texts, held alike by every command that writes an asset
// and by a package's import and export: an extra within its length limit, and every file it
// names (the file members of extra, the paths of a reference list) an http(s) URL or a file in
// the project's own directory below the media directory, the only files its package carries.
// Each refusal is "E_PARAM" naming the field.
namespace velmora::asset_rules {

// Why a path may not be stored by an asset of the project ("lies outside the project's media:
// a/b.png"); none when it may.
std::optional<std::string> path_fault(std::string_view path, const std::string& project_id);
// Refuses the path under `field` ("extra avatar", "ref_images entry 0 path") for its fault.
void check_path(std::string_view field, std::string_view path, const std::string& project_id);
// The extra as it is to be stored (JSON text; none or text that is no object names no file).
// A file member that is no text, or empty text, names no file.
void check_extra(const std::optional<std::string>& extra, const std::string& project_id);
// A reference list: its shape (ref_images_rule.h) and the path of every entry.
void check_ref_images(const Json& list, const std::string& project_id);
// The same for the stored form, JSON array text.
void check_ref_images_text(std::string_view list_text, const std::string& project_id);

}  // namespace velmora::asset_rules
