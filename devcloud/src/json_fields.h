#pragma once
// Typed reading of request members; a member of the wrong type is refused with "E_PARAM"
// naming it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devcloud::fields {

std::string text(const nlohmann::json& obj, const char* key);  // required string
std::string text_or(const nlohmann::json& obj, const char* key, const std::string& fallback);
int64_t integer(const nlohmann::json& obj, const char* key);  // required integer
int64_t integer_or(const nlohmann::json& obj, const char* key, int64_t fallback);
double number_or(const nlohmann::json& obj, const char* key, double fallback);
bool boolean_or(const nlohmann::json& obj, const char* key, bool fallback);

// A copy in which strings longer than `max` bytes keep only a prefix of whole characters and
// their length, so that inline images do not bloat stored records.
nlohmann::json shorten_strings(const nlohmann::json& v, size_t max);
std::string shorten_text(const std::string& text, size_t max);

// First n Unicode characters of UTF-8 text: never a part of one.
std::string utf8_prefix(const std::string& s, size_t n);
// Unicode scalar values of UTF-8 text (invalid bytes count one each).
int64_t char_count(const std::string& utf8);
std::string trim(const std::string& s);

}  // namespace devcloud::fields
