#pragma once
#include "core/json.h"

#include <cstddef>
#include <string_view>

// How long each text a command takes may be, in one place: a value past its limit is refused
// with "E_PARAM" before anything is stored, so no stored row can make every later list or
// screen slow.
namespace velmora::field_limits {

// Titles, names, labels, states, ids, e-mail addresses: a few hundred characters.
constexpr size_t kNameChars = 500;
// Descriptions, prompts, dialogue, loglines, notes and settings values.
constexpr size_t kTextChars = 50'000;
// A path or an address.
constexpr size_t kPathChars = 4'096;
// An episode's script: a long series' whole script is about a million characters.
constexpr size_t kScriptChars = 4'000'000;
// An image sent inline as Base64 (a reference image, a first frame).
constexpr size_t kInlineDataChars = size_t{48} << 20;
// The largest request body a command needs: one inline image and its other arguments.
constexpr size_t kRequestBodyBytes = kInlineDataChars + (size_t{1} << 20);

// The limit of the text under `key` (snake_case record field or camelCase argument key).
size_t chars_for(std::string_view key);
// Throws AppError "E_PARAM" when `value` is longer than the limit of `key`; a JSON value
// other than a string is measured by its compact text.
void check_text(std::string_view key, std::string_view value);
void check(std::string_view key, const Json& value);
// The text to store under `key` from a source no one types and no one can be asked to shorten
// (a language model's reply): cut at a character boundary to the limit, the cut said on the
// error stream, so that every stored row stays within the limits an import checks.
std::string fit_text(std::string_view key, std::string value);

}  // namespace velmora::field_limits
