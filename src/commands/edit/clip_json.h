#pragma once
#include "core/json.h"

#include <string>

// The JSON object that text and mosaic clips keep in their `text`.
namespace velmora::edit {
// The parsed object; an empty one when the text is not a JSON object.
Json clip_object(const std::string& text);
// A member that is a number (integer or decimal), else the fallback.
double number_member(const Json& object, const char* key, double fallback);
// A member that is a string, else the fallback.
std::string text_member(const Json& object, const char* key, const std::string& fallback);
}  // namespace velmora::edit
