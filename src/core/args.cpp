/*
 * Reads typed values out of JSON and throws ReadError with a fixed wording when one does not fit.
 * The scalar readers share describe and invalid_type for their messages, and the integer readers
 * share one range check. read_struct runs a whole record through them, given as an object or as an
 * array, and returns a Fields whose slots stand in the same order as the field specs.
 */
#include "core/args.h"

#include "core/field_limits.h"

#include <cmath>
#include <limits>

namespace velmora::args {
namespace {
// Bytes that are not valid UTF-8 are replaced in the output; with the default handler dump would
// throw and hide the real rejection.
std::string quote(const std::string& s) {
    // The JSON string form escapes quotes and control characters as the messages need.
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Keeps a float recognisable as one: text with neither a point nor an exponent gets ".0" added. A
// non-finite number dumps as null and is left so.
std::string float_text(double d) {
    std::string t = Json(d).dump();
    if (t.find_first_of(".eE") == std::string::npos && std::isfinite(d)) t += ".0";
    return t;
}

[[noreturn]] void invalid_value(const Json& v, std::string_view expected) {
    throw ReadError("invalid value: " + describe(v) + ", expected " + std::string(expected));
}

template <class T>
T read_integer(const Json& v, std::string_view name) {
    // This test comes first because is_number_integer also holds for unsigned numbers, and reading
    // 9223372036854775808 as int64_t would turn it negative.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        // For uint16_t the limit is 65535, so 70000 gives "invalid value: integer `70000`,
        // expected u16".
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) invalid_value(v, name);
        return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
        // Signed storage holds parsed negatives, and also positives set from signed integers in
        // code, so both ends are tested. The upper test compares as unsigned and only for i > 0,
        // since a negative cast to uint64_t would look huge.
        auto i = v.get<int64_t>();
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
            invalid_value(v, name);
        return static_cast<T>(i);
    }
    // Floats end here too: 5.0 is refused as an integer although it has no fraction.
    invalid_type(v, name);
}

// A new optional kind must be listed here as well, or read_field will not take null for it and
// read_struct will report it missing when absent.
bool is_optional(Field f) {
    return f == Field::OptText || f == Field::OptJson || f == Field::OptI64 || f == Field::OptI32 ||
           f == Field::OptF64 || f == Field::OptBool;
}

// Checks one field value; returns it as stored in the slot (null = absent).
Json read_field(const Json& v, Field f) {
    // For a required field null goes on to its reader, which rejects it with "invalid type: null,
    // expected ...".
    if (v.is_null() && is_optional(f)) return nullptr;
    switch (f) {
    case Field::Text:
    case Field::OptText:
        return read_string(v);
    case Field::OptJson:
        return v;
    case Field::I64:
    case Field::OptI64:
        return read_i64(v);
    case Field::I32:
    case Field::OptI32:
        return read_i32(v);
    case Field::F64:
    case Field::OptF64:
        return read_f64(v);
    case Field::Bool:
    case Field::OptBool:
        return read_bool(v);
    }
    // Every Field value returns inside the switch, so only a value outside the enum gets here.
    return nullptr;
}
}  // namespace

std::string describe(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string:
        return "string " + quote(v.get<std::string>());
    case Json::value_t::array:
        return "sequence";
    // Objects are the usual case here.
    default:
        return "map";
    }
}

void invalid_type(const Json& v, std::string_view expected) {
    throw ReadError("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

std::string read_string(const Json& v) {
    if (!v.is_string()) invalid_type(v, "a string");
    return v.get<std::string>();
}
int64_t read_i64(const Json& v) { return read_integer<int64_t>(v, "i64"); }
int32_t read_i32(const Json& v) { return read_integer<int32_t>(v, "i32"); }
uint16_t read_u16(const Json& v) { return read_integer<uint16_t>(v, "u16"); }

// Integers are accepted and converted, so 5 reads as 5.0; beyond 2^53 the result may be rounded.
double read_f64(const Json& v) {
    if (!v.is_number()) invalid_type(v, "f64");
    return v.get<double>();
}

bool read_bool(const Json& v) {
    if (!v.is_boolean()) invalid_type(v, "a boolean");
    return v.get<bool>();
}

// The first element that is not a string ends the read, and the message describes that element
// without its position.
std::vector<std::string> read_string_list(const Json& v) {
    if (!v.is_array()) invalid_type(v, "a sequence");
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(read_string(e));
    return out;
}

// Slots and specs share their index, which read_struct guarantees. The reference points into this
// Fields and must not outlive it.
const Json& Fields::slot(const char* key) const {
    for (size_t i = 0; i < specs_.size(); ++i)
        if (std::string_view(specs_[i].key) == key) return slots_[i];
    throw std::logic_error(std::string("record has no field ") + key);
}

// Stops at the first problem found, so the order of the checks decides which message the front end
// sees.
Fields read_struct(const Json& v, std::string_view word, std::span<const FieldSpec> fields) {
    // Slots start as null, which is how an optional field that was left out reads later.
    std::vector<Json> slots(fields.size(), nullptr);
    if (v.is_array()) {
        const std::string array_word = std::string(word) + " with " + std::to_string(fields.size()) + " elements";
        // The array form needs an element for each field, optional ones included, with null
        // standing for absent. With three fields and two elements, both are checked first, and
        // then index 2 gives "invalid length 2, expected ... with 3 elements".
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i >= v.size())
                throw ReadError("invalid length " + std::to_string(v.size()) + ", expected " + array_word);
            slots[i] = read_field(v[i], fields[i].type);
            field_limits::check(fields[i].key, slots[i]);
        }
        if (v.size() > fields.size())
            throw ReadError("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        return {fields, std::move(slots)};
    }
    if (!v.is_object()) invalid_type(v, word);
    std::vector<bool> seen(fields.size(), false);
    // Members are visited in ascending key order (the parsed object keeps them sorted).
    for (const auto& [key, value] : v.items()) {
        // A key that matches no field falls through this loop and is ignored.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (key != fields[i].key) continue;
            slots[i] = read_field(value, fields[i].type);
            field_limits::check(fields[i].key, slots[i]);
            seen[i] = true;
        }
    }
    // Missing fields are reported in spec order, and only after each member present has passed, so
    // a bad value wins over a missing field.
    for (size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && !is_optional(fields[i].type))
            throw ReadError(std::string("missing field `") + fields[i].key + "`");
    return {fields, std::move(slots)};
}
}  // namespace velmora::args
