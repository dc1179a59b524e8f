#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Compact JSON text written as it is produced, for results too large to build as a JSON
// tree first (a shot board of a thousand shots). The text is byte for byte what dumping
// the equivalent ordered_json would give.
class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(int64_t number);
    JsonWriter& value(std::nullptr_t);
    template <class T>
    JsonWriter& value(const std::optional<T>& v) {
        return v ? value(*v) : value(nullptr);
    }
    template <class T>
    JsonWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    std::string take() && { return std::move(out_); }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);

    std::string out_;
    std::vector<bool> has_items_;  // per open container: whether a comma precedes the next item
    bool after_key_ = false;
};

// A command result already written as JSON text.
struct JsonText {
    std::string text;
};

}  // namespace velmora
