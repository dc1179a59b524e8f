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
    // A member's name: one of the program's own, written as it is (a literal, so that no
    // outside text needs escaping here).
    template <size_t N>
    JsonWriter& key(const char (&name)[N]) {
        return plain_key(std::string_view(name, N - 1));
    }
    JsonWriter& value(std::string_view text);
    JsonWriter& value(int64_t number);
    JsonWriter& value(std::nullptr_t);
    template <class T>
    JsonWriter& value(const std::optional<T>& v) {
        return v ? value(*v) : value(nullptr);
    }
    template <size_t N, class T>
    JsonWriter& member(const char (&name)[N], const T& v) {
        key(name);
        return value(v);
    }

    std::string take() && { return std::move(out_); }

private:
    JsonWriter& plain_key(std::string_view name);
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
