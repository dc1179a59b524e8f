/*
 * Reads typed members of JSON objects, and shortens, counts and trims text. The readers share one
 * lookup that treats a missing key, a null and a non-object alike: required readers refuse it, the
 * others return their fallback. A value of the wrong type is refused by both.
 */
#include "json_fields.h"

#include "api_error.h"

#include <algorithm>

namespace devcloud::fields {
namespace {

// The pointer leads into obj, so it is valid only while obj lives unchanged.
const nlohmann::json* member(const nlohmann::json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// Callers dereference the looked-up pointer right after their check, so this must not return.
[[noreturn]] void wrong(const char* key, const char* what) { throw param_error(std::string(key) + " must be " + what); }

}  // namespace

std::string text(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    if (!v || !v->is_string()) wrong(key, "a string");
    return v->get<std::string>();
}

std::string text_or(const nlohmann::json& obj, const char* key, const std::string& fallback) {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (!v->is_string()) wrong(key, "a string");
    return v->get<std::string>();
}

int64_t integer(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    // A floating-point value is refused even when whole, such as 3.0.
    if (!v || !(v->is_number_integer() || v->is_number_unsigned())) wrong(key, "an integer");
    return v->get<int64_t>();
}

int64_t integer_or(const nlohmann::json& obj, const char* key, int64_t fallback) {
    return member(obj, key) ? integer(obj, key) : fallback;
}

double number_or(const nlohmann::json& obj, const char* key, double fallback) {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (!v->is_number()) wrong(key, "a number");
    return v->get<double>();
}

bool boolean_or(const nlohmann::json& obj, const char* key, bool fallback) {
    const auto* v = member(obj, key);
    if (!v) return fallback;
    if (!v->is_boolean()) wrong(key, "a boolean");
    return v->get<bool>();
}

std::string utf8_prefix(const std::string& s, size_t n) {
    size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so the loop can stop only where a new
        // one starts. For "éa" and n = 1 it stops at byte 2 and keeps both bytes of "é".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    return s.substr(0, i);
}

std::string shorten_text(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    // With max 65536, a text of 70000 ASCII bytes becomes its first 256 characters and "...(70000
    // bytes)".
    return utf8_prefix(text, std::min<size_t>(max, 256)) + "...(" + std::to_string(text.size()) + " bytes)";
}

nlohmann::json shorten_strings(const nlohmann::json& v, size_t max) {
    if (v.is_string()) return shorten_text(v.get_ref<const std::string&>(), max);
    // Built member by member: copying first would copy the very strings being cut.
    if (v.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        // Only values are shortened; keys are kept whole.
        for (const auto& [key, item] : v.items()) out[key] = shorten_strings(item, max);
        return out;
    }
    if (v.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : v) out.push_back(shorten_strings(item, max));
        return out;
    }
    return v;
}

int64_t char_count(const std::string& utf8) {
    int64_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    // For "  a b " b is 2 and the last kept position is 4, which gives the 3 characters "a b".
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace devcloud::fields
