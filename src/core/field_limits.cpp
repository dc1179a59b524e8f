/*
 * Holds text to a length in characters chosen by its key, in one of two ways. check and check_text
 * throw when a value is too long, while fit_text cuts it and logs the cut. Both ways take the
 * limit from chars_for, so what fit_text returns also passes check_text under the same key.
 */
#include "core/field_limits.h"

#include "core/app_error.h"
#include "core/text.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>

namespace velmora::field_limits {

namespace {
// Keys are matched exactly, case included, so each spelling of a field needs its own entry, as
// filePath and file_path have.
struct KeyLimit {
    std::string_view key;
    size_t chars;
};
// Every key not named here is a name (or an id) and has kNameChars.
constexpr std::array kLimits = {
    KeyLimit{"logline", kTextChars},
    KeyLimit{"style_prompt", kTextChars},
    KeyLimit{"negative_prompt", kTextChars},
    KeyLimit{"desc_prompt", kTextChars},
    KeyLimit{"persona_prompt", kTextChars},
    KeyLimit{"note", kTextChars},
    KeyLimit{"action_prompt", kTextChars},
    KeyLimit{"dialogue", kTextChars},
    KeyLimit{"recap", kTextChars},
    KeyLimit{"prompt", kTextChars},
    KeyLimit{"overridePrompt", kTextChars},
    KeyLimit{"text", kTextChars},
    KeyLimit{"instruction", kTextChars},
    KeyLimit{"keywords", kTextChars},
    KeyLimit{"hint", kTextChars},
    KeyLimit{"value", kTextChars},
    KeyLimit{"filePath", kPathChars},
    KeyLimit{"file_path", kPathChars},
    KeyLimit{"thumb_path", kPathChars},
    KeyLimit{"media_root", kPathChars},
    KeyLimit{"error_msg", kTextChars},
    KeyLimit{"request", kInlineDataChars},
    KeyLimit{"path", kPathChars},
    KeyLimit{"dir", kPathChars},
    KeyLimit{"destPath", kPathChars},
    KeyLimit{"srcPath", kPathChars},
    KeyLimit{"srcFile", kPathChars},
    KeyLimit{"destFile", kPathChars},
    KeyLimit{"url", kPathChars},
    KeyLimit{"script", kScriptChars},
    KeyLimit{"dataBase64", kInlineDataChars},
    KeyLimit{"firstFrameData", kInlineDataChars},
    KeyLimit{"ref_images", kTextChars},
    KeyLimit{"variant", kTextChars},
    KeyLimit{"extra", kTextChars},
};
}  // namespace

// A new long field must be added to the table: without an entry, check_text refuses its text past
// 500 characters and fit_text cuts it there.
size_t chars_for(std::string_view key) {
    const auto* found = std::find_if(kLimits.begin(), kLimits.end(), [key](const KeyLimit& l) { return l.key == key; });
    return found == kLimits.end() ? kNameChars : found->chars;
}

void check_text(std::string_view key, std::string_view value) {
    const size_t limit = chars_for(key);
    // Bytes bound characters from above: most values are decided without counting.
    if (value.size() <= limit || text::char_count(value) <= limit) return;
    throw AppError("E_PARAM", std::string(key) + " is longer than " + std::to_string(limit) + " characters");
}

std::string fit_text(std::string_view key, std::string value) {
    const size_t limit = chars_for(key);
    if (value.size() <= limit) return value;
    // Reached only when the bytes exceed the limit: a name of 300 two-byte characters takes 600
    // bytes, yet counts 300 and comes back whole.
    const size_t chars = text::char_count(value);
    if (chars <= limit) return value;
    std::cerr << "velmora: a " << key << " of " << chars << " characters was cut to its limit of " << limit << "\n";
    return text::cut_chars(value, limit);
}

void check(std::string_view key, const Json& value) {
    if (value.is_string()) return check_text(key, value.get_ref<const std::string&>());
    // An array or object is held to one limit as a whole, its quotes and brackets counted;
    // numbers, booleans and null are not measured.
    if (value.is_structured()) check_text(key, compact(value));
}

}  // namespace velmora::field_limits
