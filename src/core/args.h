#pragma once
#include "core/json.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Reading typed values out of JSON with the exact rejection texts the front end sees
// ("invalid type: integer `5`, expected a string", "missing field `title`", ...).
namespace velmora::args {

// A failed read: the reason text, without the command wrapper.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a rejection names the value it found: "null", "boolean `true`", "integer `5`", ...
std::string describe(const Json& v);
[[noreturn]] void invalid_type(const Json& v, std::string_view expected);

std::string read_string(const Json& v);
int64_t read_i64(const Json& v);
int32_t read_i32(const Json& v);
uint16_t read_u16(const Json& v);
double read_f64(const Json& v);
bool read_bool(const Json& v);
std::vector<std::string> read_string_list(const Json& v);

// Reads one value of type T. Records provide `static T read_json(const Json&)`.
template <class T>
T read(const Json& v) {
    if constexpr (std::is_same_v<T, std::string>) return read_string(v);
    else if constexpr (std::is_same_v<T, int64_t>) return read_i64(v);
    else if constexpr (std::is_same_v<T, int32_t>) return read_i32(v);
    else if constexpr (std::is_same_v<T, uint16_t>) return read_u16(v);
    else if constexpr (std::is_same_v<T, double>) return read_f64(v);
    else if constexpr (std::is_same_v<T, bool>) return read_bool(v);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>) return read_string_list(v);
    else if constexpr (std::is_same_v<T, Json>) return v;
    else return T::read_json(v);
}

// A list of records: an array whose elements are read one by one.
template <class T>
std::vector<T> read_list(const Json& v) {
    if (!v.is_array()) invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(read<T>(e));
    return out;
}

// Flat record inputs: an object of snake_case keys, or an array of the fields in order.
enum class Field { Text, OptText, OptJson, I64, OptI64, I32, OptI32, F64, OptF64, Bool, OptBool };
struct FieldSpec {
    const char* key;
    Field type;
};
// The checked fields of one record input, read by key; an absent optional field is null.
class Fields {
public:
    Fields(std::span<const FieldSpec> specs, std::vector<Json> slots) : specs_(specs), slots_(std::move(slots)) {}

    template <class T>
    T get(const char* key) const {
        return slot(key).get<T>();
    }
    template <class T>
    std::optional<T> opt(const char* key) const {
        const Json& v = slot(key);
        return v.is_null() ? std::nullopt : std::optional<T>(v.get<T>());
    }

private:
    // A key the record does not declare is a fault of the caller: std::logic_error.
    const Json& slot(const char* key) const;
    std::span<const FieldSpec> specs_;
    std::vector<Json> slots_;
};

// Checks a record input against its fields (kept alive by the caller, usually a constexpr table).
// `word` is the record's own name in messages ("struct ProjectCreate").
Fields read_struct(const Json& v, std::string_view word, std::span<const FieldSpec> fields);

}  // namespace velmora::args
