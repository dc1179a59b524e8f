#pragma once
#include "core/json.h"

#include <string_view>

// What an asset version's list of reference images may hold: every entry an object whose
// "path" is text. The page reads each entry so; one entry of another shape must never be stored.
namespace velmora::ref_images_rule {

// Whether one entry is an object whose "path" is text.
bool has_text_path(const Json& entry);
// Throws AppError "E_PARAM" naming the first entry that breaks the rule (or a list that is no array).
void check(const Json& list);
// The same for the stored form, JSON array text (as a package carries it); returns the list read.
Json check_text(std::string_view list_text);

}  // namespace velmora::ref_images_rule
